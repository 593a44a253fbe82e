// Real PDFs: produced by the generator, read back with poppler's pdftotext and pdffonts.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { CATALOGUE, type DefinitionModule } from '../engine/catalogue';
import { exemples } from '../engine/fixtures.test-utils';
import { optionsFiche, optionsListe } from './optionsModule';
import { PNG, STRUCTURE } from './fixtures.test-utils';
import type { OptionsDocument } from './options';
import {
  chargerGenerateurPdf,
  definitionDocument,
  exporterPdf,
  optionsFicheVierge,
  pdfDocument,
  produirePdf,
} from './pdf';
import { partagerFichier } from './share';

const enregistrerFichier = vi.hoisted(() => vi.fn());
vi.mock('../native/files', () => ({ enregistrerFichier }));

const M5 = CATALOGUE[4] as DefinitionModule;
const dossier = mkdtempSync(join(tmpdir(), 'fkr-pdf-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

let numero = 0;
async function ecrirePdf(options: OptionsDocument): Promise<string> {
  const chemin = join(dossier, `doc-${(numero += 1)}.pdf`);
  writeFileSync(chemin, Buffer.from(await produirePdf(definitionDocument(options)), 'base64'));
  return chemin;
}
const pages = (chemin: string): string[] =>
  execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' })
    .split('\f')
    .slice(0, -1);

const liste60 = (): OptionsDocument => {
  const modeles = exemples(M5);
  const enr = Array.from({ length: 60 }, (_, i) => ({
    ...modeles[i % 3],
    id: `r${i}`,
    code_operation: `OPC-2026-${String(i + 1).padStart(4, '0')}`,
  }));
  return optionsListe(M5, enr, 'État — Caisse', 'landscape', STRUCTURE);
};

describe('generated PDF files', () => {
  it('a 60-row landscape list repeats its header on every page and numbers the pages', async () => {
    const texte = pages(await ecrirePdf(liste60()));
    expect(texte.length).toBeGreaterThan(1);
    texte.forEach((p, i) => {
      expect(p).toContain('N° reçu / bordereau');
      expect(p).toContain('Nature financière');
      expect(p).toContain(`A4 Paysage · Page ${i + 1} sur ${texte.length}`);
    });
    const tout = texte.join('\n');
    for (let i = 1; i <= 60; i += 1)
      expect(tout).toContain(`OPC-2026-${String(i).padStart(4, '0')}`);
    expect(texte.at(-1)).toContain('TOTAL (60)');
    expect(texte[0]).toContain('ÉTAT — CAISSE');
  }, 60_000);

  it('a module 5 receipt carries the amount in words; its fonts are embedded Roboto', async () => {
    const e = exemples(M5)[2];
    const chemin = await ecrirePdf(optionsFiche(M5, e, M5.objetCentral, 'portrait', STRUCTURE));
    const [p] = pages(chemin);
    expect(p.replace(/\s+/g, ' ')).toContain(
      'Arrêté le présent document à la somme de : Cent soixante-quinze mille francs CFA.',
    );
    expect(p).toContain('A4 Portrait · Page 1 sur 1');
    expect(p).toContain('Fait à Brazzaville, le');
    const polices = execFileSync('pdffonts', [chemin], { encoding: 'utf8' })
      .split('\n')
      .slice(2)
      .filter((l) => l.trim() !== '');
    expect(polices.length).toBeGreaterThanOrEqual(2);
    for (const ligne of polices) {
      expect(ligne).toMatch(/Roboto/);
      expect(ligne).toMatch(/\byes\s+yes\s+(yes|no)\s+\d+\s+\d+\s*$/);
    }
  }, 60_000);

  it('the empty paper form fits one page; pictures render', async () => {
    const structure = {
      ...STRUCTURE,
      afficherLogo: true,
      logoDataUrl: PNG,
      apposerSignature: true,
      signatureDataUrl: PNG,
    };
    for (const [o, n] of [
      ['portrait', 12],
      ['landscape', 10],
    ] as const) {
      const texte = pages(await ecrirePdf(optionsFicheVierge(M5, structure, o)));
      expect(texte).toHaveLength(1);
      expect(texte[0]).toContain('Réf. app');
      expect(texte[0]).toMatch(new RegExp(`^\\s*${n}\\s+\\[ ?\\]`, 'm'));
    }
    const fiche = optionsFiche(M5, exemples(M5)[0], M5.objetCentral, 'landscape', structure);
    expect(pages(await ecrirePdf(fiche))[0]).toContain('Signature importée');
  }, 60_000);

  it('an unreadable picture is the generator failure', async () => {
    const structure = {
      ...STRUCTURE,
      afficherLogo: true,
      logoDataUrl: 'data:image/png;base64,AAAA',
    };
    await expect(pdfDocument({ titre: 't', dateDocument: '', structure })).rejects.toThrow();
  }, 60_000);

  it('the generator is loaded once', async () => {
    expect(await chargerGenerateurPdf()).toBe(await chargerGenerateurPdf());
  });
});

describe('saving and sharing', () => {
  beforeEach(() => enregistrerFichier.mockReset());

  it.each([
    ['module5-landscape-1', 'module5-landscape-1.pdf'],
    ['rapport.PDF', 'rapport.PDF'],
  ])(
    'exporterPdf saves %s as %s, opened by default',
    async (nom, attendu) => {
      enregistrerFichier.mockResolvedValue({ ok: true, chemin: `/docs/${attendu}`, message: 'ok' });
      const r = await exporterPdf({ titre: 't', dateDocument: '', structure: STRUCTURE }, nom);
      expect(r).toEqual({ ok: true, chemin: `/docs/${attendu}`, message: 'ok' });
      const [nomFichier, type, base64, ouvrir] = enregistrerFichier.mock.calls[0];
      expect([nomFichier, type, ouvrir]).toEqual([attendu, 'application/pdf', true]);
      expect(Buffer.from(base64, 'base64').subarray(0, 5).toString()).toBe('%PDF-');
    },
    60_000,
  );

  it.each([
    [
      { ok: true, chemin: '/home/u/Documents/OKAPIX Folkora Pro/a.pdf', message: 'x' },
      { ok: true, message: 'Fichier prêt à partager : /home/u/Documents/OKAPIX Folkora Pro/a.pdf' },
    ],
    [
      { ok: true, message: 'x' },
      { ok: true, message: 'Fichier prêt à partager : a.pdf' },
    ],
    [
      { ok: false, message: "Échec d'enregistrement Windows : disque plein" },
      { ok: false, message: "Échec d'enregistrement Windows : disque plein" },
    ],
  ])('partagerFichier saves without opening %#', async (resultat, attendu) => {
    enregistrerFichier.mockResolvedValue(resultat);
    expect(await partagerFichier('a.pdf', 'application/pdf', 'QUJD', 'Titre')).toEqual(attendu);
    expect(enregistrerFichier).toHaveBeenCalledWith('a.pdf', 'application/pdf', 'QUJD', false);
  });
});
