// Certificates and diplomas as real PDFs, read back with poppler.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { APPLICATION, CATALOGUE } from '../../engine/catalogue';
import type { Orientation } from '../layout';
import { produirePdf } from '../pdf';
import { lirePdf, motPdf } from '../pdfLu.test-utils';
import { donneesCertificat, donneesDiplome, type DonneesTitre } from './documentsFormation';
import { documentTitreOfficiel } from './titreOfficiel';

// OKAPIX_CAPTURES keeps the files for review.
const dossier = process.env.OKAPIX_CAPTURES ?? mkdtempSync(join(tmpdir(), 'fkr-titre-'));
mkdirSync(dossier, { recursive: true });
afterAll(() => {
  if (!process.env.OKAPIX_CAPTURES) rmSync(dossier, { recursive: true, force: true });
});

const maintenant = new Date(2026, 2, 5, 9, 30, 0, 0);
const certificat = donneesCertificat(
  'Awa Mabiala-Ngouabi',
  CATALOGUE[4],
  { note: 16, dateReussite: '02/03/2026', dateDelivrance: '02/03/2026', reference: 'CERT-FKR-MODULE5-1744' },
  maintenant,
);
const diplome = donneesDiplome('Awa Mabiala-Ngouabi', maintenant);

async function ecrire(d: DonneesTitre, orientation: Orientation): Promise<string> {
  const chemin = join(dossier, `titre-${d.typeTitre}-${orientation}.pdf`);
  writeFileSync(chemin, Buffer.from(await produirePdf(documentTitreOfficiel(d, orientation)), 'base64'));
  return chemin;
}

const texteDe = (chemin: string): string =>
  execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');

describe('certificate and diploma PDFs', () => {
  it.each([
    ['certificat', 'portrait', certificat, 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE', 'avec la note vérifiée de 16/20 (seuil requis : 14/20).'],
    ['certificat', 'landscape', certificat, 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE', 'Note 16/20'],
    ['diplome', 'portrait', diplome, 'DIPLÔME OFFICIEL OKAPIX DE FIN DE FORMATION', `${APPLICATION.nom} (v${APPLICATION.version}).`],
    ['diplome', 'landscape', diplome, 'DIPLÔME OFFICIEL OKAPIX DE FIN DE FORMATION', 'Intégralité des 5 modules métier'],
  ] as const)(
    '%s, %s: one page, its title, learner, texts, signature block and footer in order',
    async (_type, orientation, d, titre, extrait) => {
      const chemin = await ecrire(d, orientation);
      const { pages, mots } = lirePdf(chemin);
      expect(pages).toBe(1);
      const texte = texteDe(chemin);
      for (const attendu of [
        titre,
        'Décerné à',
        'Awa Mabiala-Ngouabi',
        extrait,
        `Réf. : ${d.reference}`,
        'WhatsApp officiel : +242 06 500 00 00',
        `Fait à Brazzaville, le ${d.dateDelivrance}`,
        'POUR OKAPIX',
        'Le Manager',
        'Ghislain Okapi-Ndinga',
        `Réf. ${d.reference} · Page 1 sur 1`,
      ]) {
        expect(texte).toContain(attendu);
      }
      // Top to bottom: title, learner, table, signature, signatory.
      const y = (mot: string) => motPdf(mots, mot).y;
      expect(y('Décerné')).toBeGreaterThan(y(titre.split(' ')[0]));
      expect(y('Application')).toBeGreaterThan(y('Décerné'));
      expect(y('Fait')).toBeGreaterThan(y('Application'));
      expect(y('Ghislain')).toBeGreaterThan(y('Fait'));
    },
    60_000,
  );

  it('renders to one PNG page', async () => {
    const chemin = await ecrire(certificat, 'portrait');
    const sortie = join(dossier, 'titre-certificat-rendu');
    execFileSync('pdftoppm', ['-png', '-r', '60', '-singlefile', chemin, sortie]);
    expect(existsSync(`${sortie}.png`)).toBe(true);
  }, 60_000);
});
