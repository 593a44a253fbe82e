import { describe, expect, it } from 'vitest';
import { creerInvitation, type Invitation } from '../security/invitations';
import { adresseDeLInterface, lienAffiche, urlBaseInvitation } from './equipeWifi';

describe('addresses of the team screen', () => {
  it.each([
    ['http://127.0.0.1:4391/index.html?x=1#y', 'http://127.0.0.1:4391'],
    ['okapix://localhost/index.html', 'okapix://localhost'],
    ['pas une adresse', ''],
  ])('the interface served from %s has the base %j', (href, base) => {
    expect(adresseDeLInterface(href)).toBe(base);
  });

  const arrete = { actif: false, urlBase: '' };
  const actif = { actif: true, urlBase: 'http://192.168.1.20:47820/' };
  it('invitations point to the interface until the server runs with an address', () => {
    expect(urlBaseInvitation(arrete, 'okapix://localhost')).toBe('okapix://localhost');
    expect(urlBaseInvitation({ actif: true, urlBase: '' }, 'okapix://localhost')).toBe('okapix://localhost');
    expect(urlBaseInvitation(actif, 'okapix://localhost')).toBe('http://192.168.1.20:47820');
  });

  it('a displayed link is rebuilt on the server address once it runs; the record keeps its own', () => {
    const inv: Invitation = creerInvitation('i', 'a', 'A', '', 'okapix://localhost', 0, '123456');
    expect(lienAffiche(inv, arrete)).toBe('okapix://localhost/rejoindre-equipe?invite=123456');
    expect(lienAffiche(inv, actif)).toBe('http://192.168.1.20:47820/rejoindre-equipe?invite=123456');
    expect(inv.lien_local).toBe('okapix://localhost/rejoindre-equipe?invite=123456');
  });
});
