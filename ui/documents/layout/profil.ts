// The two A4 page profiles: sizes, margins, capacities and type size per orientation.
import type { Orientation } from './orientation';

export interface ProfilPage {
  orientation: Orientation;
  /** Usable width between the margins, in PDF points. */
  largeurUtilePt: number;
  margePt: number;
  /** Page margin of printed HTML documents, in millimetres. */
  margeCssMm: number;
  maxColonnes: number;
  maxChampsVierge: number;
  taillePolicePt: number;
}

const PROFIL_PORTRAIT: Readonly<ProfilPage> = Object.freeze({
  orientation: 'portrait',
  largeurUtilePt: 539,
  margePt: 28,
  margeCssMm: 12,
  maxColonnes: 6,
  maxChampsVierge: 5,
  taillePolicePt: 9,
});

const PROFIL_PAYSAGE: Readonly<ProfilPage> = Object.freeze({
  orientation: 'landscape',
  largeurUtilePt: 786,
  margePt: 28,
  margeCssMm: 10,
  maxColonnes: 9,
  maxChampsVierge: 8,
  taillePolicePt: 8.5,
});

export function profilPage(orientation: string | undefined): Readonly<ProfilPage> {
  return orientation === 'landscape' ? PROFIL_PAYSAGE : PROFIL_PORTRAIT;
}
