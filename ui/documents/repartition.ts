// The distribution sheet of a performance's fee: who received what, in figures and in words,
// with an empty box for each artist to sign on receiving their share.
import { aujourdhui } from '../engine/dates';
import { formaterMontant, montantEnLettres } from '../engine/money';
import { LIBELLES_MODE, type LigneRepartition, type ModeRepartition, type Prestation } from '../engine/repartition';
import type { Structure } from '../engine/settings';
import type { Orientation } from './layout';
import type { OptionsDocument } from './options';

export const TITRE_BORDEREAU = 'Bordereau de répartition du cachet';

export interface Bordereau {
  readonly prestation: Prestation;
  /**
   * The fee shared, which the artists' shares and the troupe's part make: for a sharing
   * already written, the amount it shared, not the performance's fee of today.
   */
  readonly cachet: number;
  readonly lignes: readonly LigneRepartition[];
  readonly partTroupe: number;
  /** How the shares were computed; unknown for a sharing read back from its records. */
  readonly mode?: { readonly mode: ModeRepartition; readonly pourcentageTroupe: number };
}

// Room for a handwritten signature in every artist's row.
const HAUTEUR_EMARGEMENT_PT = 30;

function texteMode(b: Bordereau): string | null {
  if (!b.mode) return null;
  return b.mode.mode === 'egal'
    ? `${LIBELLES_MODE.egal} : la troupe garde ${b.mode.pourcentageTroupe} % du cachet, le reste est divisé à parts égales ; le reliquat d'arrondi revient à la troupe.`
    : `${LIBELLES_MODE['quote-parts']} : chaque artiste reçoit sa quote-part, la troupe garde le reste.`;
}

export function optionsBordereau(
  b: Bordereau,
  structure: Structure,
  orientation: Orientation = 'portrait',
  maintenant: Date = new Date(),
): OptionsDocument {
  const devise = structure.devise || 'FCFA';
  const montant = (n: number) => formaterMontant(n, devise);
  const total = b.lignes.reduce((s, l) => s + l.part, 0);
  const { prestation: p } = b;
  const mode = texteMode(b);
  return {
    titre: TITRE_BORDEREAU,
    sousTitre: `${p.client} — Prestation du ${p.date}`,
    reference: p.reference,
    dateDocument: aujourdhui(maintenant),
    structure,
    orientation,
    pairesFiche: [
      { libelle: 'N° contrat sortie', valeur: p.reference, estMontant: false, pleineLargeur: false },
      { libelle: 'Date cérémonie', valeur: p.date, estMontant: false, pleineLargeur: false },
      { libelle: 'Famille, Mariés ou Institution', valeur: p.client, estMontant: false, pleineLargeur: false },
      { libelle: `Cachet global convenu (${devise})`, valeur: montant(b.cachet), estMontant: true, pleineLargeur: false },
    ],
    entetes: ["Nom de l'artiste", 'Pupitre / Spécialité', `Part (${devise})`, 'Part en lettres', 'Signature'],
    lignes: b.lignes.map((l) => [l.nom, l.role, montant(l.part), montantEnLettres(l.part, devise), '']),
    ligneTotaux: [`TOTAL ARTISTES (${b.lignes.length})`, '', montant(total), montantEnLettres(total, devise), ''],
    alignements: ['left', 'left', 'right', 'left', 'center'],
    largeursColonnes: [22, 20, 15, 27, 16],
    hauteurLigneMinPt: HAUTEUR_EMARGEMENT_PT,
    sections: [
      {
        titre: 'Récapitulatif de la répartition',
        paragraphes: mode ? [mode] : [],
        points: [
          `Cachet global convenu : ${montant(b.cachet)}`,
          `Total des parts des artistes (${b.lignes.length}) : ${montant(total)}`,
          `Part retenue par la troupe : ${montant(b.partTroupe)} — ${montantEnLettres(b.partTroupe, devise)}`,
        ],
        encadre: 'simple',
      },
    ],
    mentionSommeEnLettres: montantEnLettres(b.cachet, devise),
    signable: true,
  };
}

/** Letters, digits, "-" and "_" of a reference, for a file name. */
const pourNomFichier = (reference: string): string => reference.replace(/[^A-Za-z0-9_-]+/g, '_').replace(/^_+|_+$/g, '') || 'prestation';

export const nomBordereau = (reference: string, orientation: Orientation): string =>
  `repartition-fkr-${pourNomFichier(reference)}-${orientation}.pdf`;

export const nomBordereauEnregistre = (reference: string, orientation: Orientation, ms: number = Date.now()): string =>
  `repartition-fkr-${pourNomFichier(reference)}-${orientation}-${ms}.pdf`;
