import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { STRUCTURE } from './fixtures.test-utils';
import { definitionDocument, produirePdf } from './pdf';
import { nomBordereau, nomBordereauEnregistre, optionsBordereau, type Bordereau } from './repartition';

const prestation = {
  id: 'prestation-1',
  reference: 'SRT-FKR-01',
  date: '28/11/2026',
  client: 'Familles Itoua & Samba (Dot de Nadège)',
  alignes: 14,
  cachet: 250000,
};
const bordereau: Bordereau = {
  prestation,
  cachet: 250000,
  lignes: [
    { nom: 'M. Roch Bikindou', role: 'Maître batteur Ngoma / Tam-tam', part: 66666 },
    { nom: 'Mlle Flore Mabiala', role: 'Soliste & Porteur de parure', part: 66666 },
    { nom: 'M. Ulrich Koubemba', role: 'Danseuse / Danseur de ligne', part: 66666 },
  ],
  partTroupe: 50002,
  mode: { mode: 'egal', pourcentageTroupe: 20 },
};
const maintenant = new Date(2026, 11, 13, 9, 30);

describe('optionsBordereau', () => {
  it('lists the performance, one row per artist with words and an empty signature box, totals and the troupe part', () => {
    const o = optionsBordereau(bordereau, STRUCTURE, 'portrait', maintenant);
    expect(o).toMatchObject({
      titre: 'Bordereau de répartition du cachet',
      reference: 'SRT-FKR-01',
      dateDocument: '13/12/2026',
      orientation: 'portrait',
      signable: true,
      mentionSommeEnLettres: 'Deux cent cinquante mille francs CFA',
    });
    expect(o.pairesFiche?.map((p) => [p.libelle, p.valeur])).toEqual([
      ['N° contrat sortie', 'SRT-FKR-01'],
      ['Date cérémonie', '28/11/2026'],
      ['Famille, Mariés ou Institution', 'Familles Itoua & Samba (Dot de Nadège)'],
      ['Cachet global convenu (FCFA)', '250 000 FCFA'],
    ]);
    expect(o.entetes).toEqual(["Nom de l'artiste", 'Pupitre / Spécialité', 'Part (FCFA)', 'Part en lettres', 'Signature']);
    expect(o.lignes?.[0]).toEqual([
      'M. Roch Bikindou',
      'Maître batteur Ngoma / Tam-tam',
      '66 666 FCFA',
      'Soixante-six mille six cent soixante-six francs CFA',
      '',
    ]);
    expect(o.ligneTotaux).toEqual([
      'TOTAL ARTISTES (3)',
      '',
      '199 998 FCFA',
      'Cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-huit francs CFA',
      '',
    ]);
    expect(o.sections?.[0].points).toEqual([
      'Cachet global convenu : 250 000 FCFA',
      'Total des parts des artistes (3) : 199 998 FCFA',
      'Part retenue par la troupe : 50 002 FCFA — Cinquante mille deux francs CFA',
    ]);
    expect(o.sections?.[0].paragraphes[0]).toMatch(/^Partage égal : la troupe garde 20 % du cachet/);
    expect(o.hauteurLigneMinPt).toBeGreaterThan(0);
  });

  it("prints the amount shared, not the performance's fee of today, wherever the fee appears", () => {
    const o = optionsBordereau({ ...bordereau, prestation: { ...prestation, cachet: 300000 } }, STRUCTURE, 'portrait', maintenant);
    expect(o.pairesFiche?.find((p) => p.libelle.startsWith('Cachet global convenu'))?.valeur).toBe('250 000 FCFA');
    expect(o.sections?.[0].points?.[0]).toBe('Cachet global convenu : 250 000 FCFA');
    expect(o.mentionSommeEnLettres).toBe('Deux cent cinquante mille francs CFA');
    expect(JSON.stringify(o)).not.toContain('300 000');
  });

  it('leaves the way of sharing out when it is not known, and uses the organisation currency', () => {
    const o = optionsBordereau({ ...bordereau, mode: undefined }, { ...STRUCTURE, devise: 'EUR' }, 'landscape', maintenant);
    expect(o.sections?.[0].paragraphes).toEqual([]);
    expect(o.lignes?.[0][2]).toBe('66 666 EUR');
    expect(o.lignes?.[0][3]).toBe('Soixante-six mille six cent soixante-six euros');
    expect(o.orientation).toBe('landscape');
  });

  it('names its files with the reference cleaned for a file system', () => {
    expect(nomBordereau('SRT-FKR-01', 'portrait')).toBe('repartition-fkr-SRT-FKR-01-portrait.pdf');
    expect(nomBordereauEnregistre('SRT / 2026 « a »', 'portrait', 42)).toBe('repartition-fkr-SRT_2026_a-portrait-42.pdf');
    expect(nomBordereau('« »', 'landscape')).toBe('repartition-fkr-prestation-landscape.pdf');
  });
});

describe('the distribution sheet as a real PDF', () => {
  const dossier = mkdtempSync(join(tmpdir(), 'fkr-repartition-'));
  afterAll(() => rmSync(dossier, { recursive: true, force: true }));

  it('holds 40 artists over several numbered pages, every name and share, the totals and the signature block', async () => {
    const lignes = Array.from({ length: 40 }, (_, i) => ({
      nom: `Artiste numéro ${i + 1}`,
      role: 'Danseuse / Danseur de ligne',
      part: 5000,
    }));
    const options = optionsBordereau({ prestation, cachet: 250000, lignes, partTroupe: 50000 }, STRUCTURE, 'portrait', maintenant);
    const chemin = join(dossier, 'bordereau.pdf');
    writeFileSync(chemin, Buffer.from(await produirePdf(definitionDocument(options)), 'base64'));
    const pages = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).split('\f').slice(0, -1);
    expect(pages.length).toBeGreaterThan(1);
    pages.forEach((p, i) => expect(p).toContain(`A4 Portrait · Page ${i + 1} sur ${pages.length}`));
    const tout = pages.join('\n');
    for (let i = 1; i <= 40; i++) expect(tout).toMatch(new RegExp(`Artiste numéro ${i}\\b`));
    expect(tout.match(/5 000 FCFA/g)?.length).toBe(40);
    expect(tout.match(/Cinq mille francs CFA/g)?.length).toBe(40);
    expect(tout).toContain('TOTAL ARTISTES (40)');
    expect(tout).toContain('200 000 FCFA');
    expect(tout).toContain('Part retenue par la troupe : 50 000 FCFA — Cinquante mille francs CFA');
    expect(tout).toContain('Deux cent cinquante mille francs CFA');
    expect(pages[pages.length - 1]).toContain('Chef de troupe');
  }, 60_000);
});
