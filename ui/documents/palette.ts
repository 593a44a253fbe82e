// The colours of A4 documents, by role: the PDF, the printable page and the on-screen
// sheet all take them from here (the sheet's style sheet through CSS custom properties).
import type { CSSProperties } from 'react';

export const PALETTE = {
  /** Identity blue: band, rules, table headers, organisation name, amounts, section titles. */
  bleu: '#1D3F91',
  /** Identity gold: end of the band, second rule, frame of legal sections. */
  or: '#E8A808',
  texte: '#111318',
  /** Labels, subtitle, place and date of the signature. */
  secondaire: '#475569',
  mentions: '#334155',
  /** Footer and placeholder texts, in two greys. */
  gris: '#5A6070',
  grisArdoise: '#64748B',
  /** Value boxes, shaded rows, simple sections. */
  fondClair: '#F8FAFC',
  /** Amount boxes, amount in words; the on-screen totals row. */
  fondMontant: '#EEF2FF',
  fondTotaux: '#E4E7EC',
  fondJuridique: '#FFFBEB',
  bordureBoite: '#CBD5E1',
  traitInterieur: '#94A3B8',
  traitExterieur: '#64748B',
  blanc: '#FFFFFF',
  /** Borders between header cells (printable page and on-screen sheet). */
  traitEntete: '#93A8D8',
  /** The on-screen sheet's own shades. */
  sousTitreEcran: '#526072',
  texteFonce: '#0F172A',
  texteCorps: '#1E293B',
  fondMontantEcran: '#F1F5FE',
  fondSignatureEcran: '#FAFBFD',
  bordureTableauEcran: '#475569',
  /** The dark stage behind the viewer's pages. */
  scene: '#334155',
} as const;

export type RolePalette = keyof typeof PALETTE;

/** "fondClair" → "--doc-fond-clair": the custom property that carries a role in CSS. */
export const variableCss = (role: RolePalette): string =>
  `--doc-${role.replace(/[A-Z]/g, (m) => `-${m.toLowerCase()}`)}`;

/** Every role as a CSS custom property, for the element that hosts the on-screen sheet. */
export function variablesPalette(): CSSProperties {
  return Object.fromEntries(
    (Object.keys(PALETTE) as RolePalette[]).map((r) => [variableCss(r), PALETTE[r]]),
  ) as CSSProperties;
}
