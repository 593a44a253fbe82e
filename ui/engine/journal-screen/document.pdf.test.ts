// The journal document and the help guide as real PDFs, read back with poppler's pdftotext.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { OptionsDocument } from '../../documents/options';
import { definitionDocument, produirePdf } from '../../documents/pdf';
import { CATALOGUE, EDITEUR } from '../catalogue';
import { optionsGuide } from '../help/guide';
import { STRUCTURE_DEFAUT } from '../settings';
import { optionsDocumentJournal } from './document';
import { entree } from './test-fixtures';

const dossier = mkdtempSync(join(tmpdir(), 'fkr-journal-pdf-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

let numero = 0;
async function textePdf(options: OptionsDocument): Promise<string> {
  const chemin = join(dossier, `doc-${(numero += 1)}.pdf`);
  writeFileSync(chemin, Buffer.from(await produirePdf(definitionDocument(options)), 'base64'));
  return execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
}

// The first PDF loads the generator and its fonts.
describe('journal and guide PDF files', { timeout: 30_000 }, () => {
  it('the journal of 95 entries prints the 80 newest with 16-digit fingerprints in landscape', async () => {
    const toutes = Array.from({ length: 95 }, (_, i) => entree(i));
    const texte = await textePdf(optionsDocumentJournal(toutes, STRUCTURE_DEFAUT, null));
    expect(texte).toContain("JOURNAL D'AUDIT CHAÎNÉ SHA-256");
    expect(texte).toContain('80 opération(s) horodatées et scellées');
    expect(texte).toContain('Réf. : AUD-FKR');
    expect(texte).toContain('Empreinte SHA-256');
    expect(texte).toContain('A4 Paysage · Page 1 sur');
    for (const i of [94, 50, 15]) {
      expect(texte).toContain(`membres_troupe_danse:id-${i}`);
      expect(texte).toContain(toutes[i].hash_courant.slice(0, 16));
      expect(texte).toContain(toutes[i].horodatage.replace('T', ' ').slice(0, 19));
    }
    expect(texte).not.toMatch(/membres_troupe_danse:id-14\b/);
    expect(texte).not.toContain(toutes[94].hash_courant.slice(0, 17));
    expect(texte).toContain('Signature et cachet');
  });

  it('the guide prints its eight sections without a signature block', async () => {
    const texte = await textePdf(optionsGuide(CATALOGUE, STRUCTURE_DEFAUT));
    expect(texte).toContain("GUIDE D'UTILISATION HORS LIGNE — OKAPIX FOLKORA PRO");
    expect(texte).toContain('Réf. : AIDE-FKR');
    for (const titre of ['1. Travail 100 % hors ligne', '2. Mises à jour ponctuelles', '3. Sauvegardes chiffrées']) {
      expect(texte).toContain(titre);
    }
    for (const m of CATALOGUE) expect(texte).toContain(`Module : ${m.nom}`);
    expect(texte).not.toContain('Signature et cachet');
  });

  it('takes the publisher pictures as logo, signature and stamp', async () => {
    const structure = {
      ...STRUCTURE_DEFAUT,
      afficherLogo: true,
      apposerSignature: true,
      apposerCachet: true,
      logoDataUrl: EDITEUR.logo,
      signatureDataUrl: EDITEUR.signature,
      cachetDataUrl: EDITEUR.cachet,
    };
    const texte = await textePdf(optionsDocumentJournal([entree(1)], structure, null));
    expect(texte).toContain('Signature importée');
  });
});
