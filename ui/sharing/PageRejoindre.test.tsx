// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ClientMaitre } from './clientMaitre';
import type { InfoCollaborateur } from './detection';
import { PageRejoindre } from './PageRejoindre';
import { SessionCollaborateur } from './sessionCollaborateur';

const INFO: InfoCollaborateur = { app_nom: 'OKAPIX Folkora Pro', app_version: '2.1.0', structure_nom: 'Troupe Lokolé', revision: 1, invitation: '' };
const json = (statut: number, corps: unknown) =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'content-type': 'application/json' } });
const REJOINDRE = { ok: true, identifiant: 'awa', nom_complet: 'Awa Kongo', role: 'operateur', premier_acces: true, a_mot_de_passe: true, sel_hex: 'ab' };

function page(reponses: Record<string, () => Response | Promise<Response>>, info: Partial<InfoCollaborateur> = {}, message = '') {
  const demandes: string[] = [];
  const client = new ClientMaitre(async (adresse) => {
    demandes.push(adresse);
    const chemin = adresse.split('?')[0];
    const r = reponses[chemin];
    if (!r) throw new TypeError('Failed to fetch');
    return r();
  });
  const session = new SessionCollaborateur({ client });
  render(<PageRejoindre info={{ ...INFO, ...info }} session={session} message={message} />);
  return { demandes };
}
const champ = (libelle: string) => screen.getByLabelText(libelle) as HTMLInputElement;

afterEach(cleanup);

describe('join page', () => {
  it('shows the header, the invitation tab first and the code taken from the link, digits only', () => {
    page({}, { invitation: '12a34567', structure_nom: '' });
    expect(screen.getByRole('heading').textContent).toBe("Rejoindre l'équipe");
    expect(screen.getByText("OKAPIX Folkora Pro · Réseau Wi-Fi local de l'équipe")).toBeTruthy();
    expect(screen.getByRole('button', { name: "Code d'invitation (15 min)" }).getAttribute('aria-pressed')).toBe('true');
    const code = champ("Code d'invitation à 6 chiffres *");
    expect(code.value).toBe('123456');
    expect(code.placeholder).toBe('000000');
    fireEvent.change(code, { target: { value: '9 8-7x6543' } });
    expect(code.value).toBe('987654');
  });

  it('a validated invitation switches to sign-in with the first-access block and the identifier fixed', async () => {
    const { demandes } = page({ '/api/wifi/rejoindre': () => json(200, REJOINDRE) }, { invitation: '123456' });
    fireEvent.click(screen.getByRole('button', { name: "Valider le code d'invitation" }));
    await screen.findByText(
      'Invitation validée pour Awa Kongo. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
    );
    expect(demandes).toEqual(['/api/wifi/rejoindre']);
    expect(screen.getByRole('heading').textContent).toBe('Connexion collaborateur');
    expect(screen.getByText('Collaborateur : Awa Kongo')).toBeTruthy();
    expect(champ('Identifiant collaborateur *').readOnly).toBe(true);
    for (const l of [
      'Mot de passe initial (remis par le Propriétaire) *',
      'Code PIN initial à 6 chiffres *',
      'Nouveau mot de passe personnel (6+ car.) *',
      'Confirmer le nouveau mot de passe *',
      'Nouveau PIN (6 chiffres) *',
      'Confirmer le nouveau PIN *',
    ]) expect(champ(l)).toBeTruthy();
    expect(screen.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" })).toBeTruthy();

    // "Connexion directe" forgets the invitation: ordinary labels, identifier editable again.
    fireEvent.click(screen.getByRole('button', { name: 'Connexion directe' }));
    expect(champ('Identifiant collaborateur *').readOnly).toBe(false);
    expect(champ('Mot de passe personnel *')).toBeTruthy();
    expect(champ('Code PIN personnel à 6 chiffres *')).toBeTruthy();
    expect(screen.queryByText('Premier accès — Personnalisation obligatoire')).toBeNull();
  });

  it.each([
    ['refused with a text', () => json(404, { ok: false, erreur: "Code d'invitation introuvable sur l'appareil maître." }), "Code d'invitation introuvable sur l'appareil maître."],
    ['refused without a text', () => json(500, {}), "Code d'invitation refusé par l'appareil maître."],
    ['network error', () => Promise.reject(new TypeError('x')), "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local."],
  ])('an invitation %s', async (_, reponse, attendu) => {
    page({ '/api/wifi/rejoindre': reponse }, { invitation: '123456' });
    fireEvent.click(screen.getByRole('button', { name: "Valider le code d'invitation" }));
    expect((await screen.findByRole('alert')).textContent).toBe(attendu);
  });

  it('direct sign-in asks for the salt and stops when it learns of a first access', async () => {
    const { demandes } = page({
      '/api/wifi/salt': () => json(200, { ok: true, sel_hex: 'ab', a_mot_de_passe: true, premier_acces: true }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Connexion directe' }));
    fireEvent.change(champ('Identifiant collaborateur *'), { target: { value: ' Awa ' } });
    fireEvent.click(screen.getByRole('button', { name: "Se connecter à l'équipe" }));
    expect(screen.getByRole('alert').textContent).toBe('Saisissez votre code PIN à 6 chiffres.');
    expect(demandes).toEqual([]);
    fireEvent.change(champ('Code PIN personnel à 6 chiffres *'), { target: { value: '111111' } });
    fireEvent.change(champ('Mot de passe personnel *'), { target: { value: 'initial1' } });
    fireEvent.click(screen.getByRole('button', { name: "Se connecter à l'équipe" }));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe(
        'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
      ),
    );
    expect(demandes).toEqual(['/api/wifi/salt?identifiant=awa']);
    expect(champ('Nouveau PIN (6 chiffres) *')).toBeTruthy();
  });

  it('an unknown account and a message left by the ended session', async () => {
    page({ '/api/wifi/salt': () => json(404, {}) }, {}, 'Session révoquée par le Propriétaire.');
    expect(screen.getByRole('alert').textContent).toBe('Session révoquée par le Propriétaire.');
    fireEvent.click(screen.getByRole('button', { name: 'Connexion directe' }));
    fireEvent.change(champ('Identifiant collaborateur *'), { target: { value: 'inconnu' } });
    fireEvent.change(champ('Code PIN personnel à 6 chiffres *'), { target: { value: '111111' } });
    fireEvent.click(screen.getByRole('button', { name: "Se connecter à l'équipe" }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe("Compte collaborateur introuvable sur l'appareil maître."));
  });
});
