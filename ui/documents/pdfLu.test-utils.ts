// Reading a real PDF back with poppler, for tests that check where things landed.
import { execFileSync } from 'node:child_process';

export interface MotPdf {
  /** From 1. */
  page: number;
  /** Top of the word, in points from the top of its page. */
  y: number;
  texte: string;
}

/** The page count and every word of a PDF file with its page and position. */
export function lirePdf(chemin: string): { pages: number; mots: MotPdf[] } {
  const xml = execFileSync('pdftotext', ['-bbox', chemin, '-'], { encoding: 'utf8' });
  const mots: MotPdf[] = [];
  let page = 0;
  for (const ligne of xml.split('\n')) {
    if (ligne.includes('<page ')) page += 1;
    const m = /<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)<\/word>/.exec(ligne);
    if (m) mots.push({ page, y: Number(m[1]), texte: m[2] });
  }
  return { pages: page, mots };
}

/** The first word equal to `texte`; fails when the PDF does not hold it. */
export function motPdf(mots: readonly MotPdf[], texte: string): MotPdf {
  const m = mots.find((x) => x.texte === texte);
  if (!m) throw new Error(`« ${texte} » absent du PDF`);
  return m;
}
