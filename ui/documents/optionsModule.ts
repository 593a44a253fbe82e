// The document options of a module's documents (list, record sheet, empty paper form),
// their file names and the outcome texts of printing and saving them.
import type { DefinitionChamp, DefinitionModule, ValeursEnregistrement } from '../engine/catalogue';
import { aujourdhui } from '../engine/dates';
import { libelleOptimise } from '../engine/libelles';
import {
  estChampMontant,
  formaterMontant,
  formaterValeur,
  lireNombre,
  montantEnLettres,
} from '../engine/money';
import type { Structure } from '../engine/settings';
import { referenceEnregistrement } from './fiche';
import {
  alignementEffectif,
  alignementsParDefaut,
  libelleOrientation,
  LIGNE_ENTETE,
  type Orientation,
  profilPage,
  type ReglagesAlignement,
} from './layout';
import type { OptionsDocument, PaireFiche } from './options';
import { optionsFicheVierge } from './pdf';
import { texteErreur } from '../engine/erreurs';

export type TypeDocumentModule = 'liste' | 'fiche' | 'vierge';

/** What the workspace asks for: kind, title, target records and orientation. */
export interface DemandeDocument {
  type: TypeDocumentModule;
  titre: string;
  enregistrements: readonly ValeursEnregistrement[];
  orientation: Orientation;
}

type StructureModule = Pick<Structure, 'devise'> & OptionsDocument['structure'];

const estMontant = (c: DefinitionChamp): boolean => estChampMontant(c.cle, c.type);

/** Columns of a list document: the list columns, then in landscape the other short fields. */
export function colonnesDocumentListe(
  module: DefinitionModule,
  orientation: Orientation,
): DefinitionChamp[] {
  const max = profilPage(orientation).maxColonnes;
  const colonnes = module.colonnes
    .map((cle) => module.champs.find((c) => c.cle === cle))
    .filter((c): c is DefinitionChamp => c !== undefined);
  if (orientation === 'landscape') {
    for (const champ of module.champs) {
      if (colonnes.length >= max) break;
      if (champ.type === 'textarea' || colonnes.includes(champ)) continue;
      colonnes.push(champ);
    }
  }
  return colonnes.slice(0, max);
}

export function optionsListe(
  module: DefinitionModule,
  enregistrements: readonly ValeursEnregistrement[],
  titre: string,
  orientation: Orientation,
  structure: StructureModule,
  reglages: ReglagesAlignement = alignementsParDefaut(),
  maintenant: Date = new Date(),
): OptionsDocument {
  const colonnes = colonnesDocumentListe(module, orientation);
  const devise = structure.devise;
  const lignes = enregistrements.map((e) =>
    colonnes.map((c) => formaterValeur(c, e[c.cle], devise)),
  );
  const entetesAlignes = colonnes.map((c) =>
    alignementEffectif(reglages, LIGNE_ENTETE, c.cle, c.type),
  );
  let ligneTotaux: string[] | undefined;
  if (enregistrements.length > 0 && colonnes.some(estMontant)) {
    ligneTotaux = colonnes.map((c, i) => {
      if (i === 0) return `TOTAL (${enregistrements.length})`;
      if (!estMontant(c)) return '';
      const somme = enregistrements.reduce((t, e) => t + lireNombre(e[c.cle]), 0);
      return formaterMontant(somme, devise);
    });
  }
  return {
    titre,
    reference:
      enregistrements.length === 1
        ? referenceEnregistrement(module, enregistrements[0])
        : undefined,
    dateDocument: aujourdhui(maintenant),
    structure,
    orientation,
    entetes: colonnes.map((c) => libelleOptimise(c, devise)),
    lignes,
    ligneTotaux,
    alignements: entetesAlignes.map((a) => a.h),
    alignementsEntetes: entetesAlignes,
    alignementsCellules: enregistrements.map((e) =>
      colonnes.map((c) => alignementEffectif(reglages, String(e.id ?? ''), c.cle, c.type)),
    ),
    densiteTableau: reglages.densiteGlobale,
    signable: true,
  };
}

const MOTS_SOMME_EN_LETTRES = [
  'contrat',
  'reçu',
  'recu',
  'quittance',
  'facture',
  'vente',
  'versement',
  'caisse',
  'encaissement',
  'paiement',
  'paie',
  'bulletin',
  'cotisation',
  'loyer',
  'acompte',
  'solde',
  'décharge',
  'decharge',
  'indemnit',
  'contribution',
  'honoraire',
  'devis',
  'commande',
  'règlement',
  'reglement',
];

/** Whether a record document of this module carries its amount written in words. */
export function documentAvecSommeEnLettres(module: DefinitionModule, titre: string): boolean {
  const texte = [module.objetCentral, titre, module.table].join(' ').toLowerCase();
  return MOTS_SOMME_EN_LETTRES.some((m) => texte.includes(m));
}

/** The amount written in words: the paid, else the agreed, else the first positive amount. */
export function sommeEnLettresFiche(
  module: DefinitionModule,
  titre: string,
  enregistrement: ValeursEnregistrement,
  devise: string,
): string | undefined {
  if (!documentAvecSommeEnLettres(module, titre)) return undefined;
  const montants = module.champs.filter(estMontant);
  const positif = (c: DefinitionChamp) => lireNombre(enregistrement[c.cle]) > 0;
  const prioritaire = ['montant_verse', 'montant_attendu']
    .map((cle) => montants.find((c) => c.cle === cle))
    .find((c): c is DefinitionChamp => c !== undefined && positif(c));
  const champ = prioritaire ?? montants.find(positif);
  return champ ? montantEnLettres(enregistrement[champ.cle], devise) : undefined;
}

export function pairesFiche(
  module: DefinitionModule,
  enregistrement: ValeursEnregistrement,
  devise: string,
): PaireFiche[] {
  return module.champs.map((c) => {
    const valeur = formaterValeur(c, enregistrement[c.cle], devise);
    return {
      libelle: libelleOptimise(c, devise),
      valeur,
      estMontant: estMontant(c),
      pleineLargeur: c.type === 'textarea' || valeur.length > 48,
    };
  });
}

export function optionsFiche(
  module: DefinitionModule,
  enregistrement: ValeursEnregistrement,
  titre: string,
  orientation: Orientation,
  structure: StructureModule,
  maintenant: Date = new Date(),
): OptionsDocument {
  return {
    titre,
    sousTitre: `${module.nom} — Document officiel ${libelleOrientation(orientation)}`,
    reference: referenceEnregistrement(module, enregistrement),
    dateDocument: aujourdhui(maintenant),
    structure,
    orientation,
    pairesFiche: pairesFiche(module, enregistrement, structure.devise),
    mentionSommeEnLettres: sommeEnLettresFiche(module, titre, enregistrement, structure.devise),
    entetes: [],
    lignes: [],
    signable: true,
  };
}

/** The options of a requested module document, built afresh for each action. */
export function optionsDocumentModule(
  module: DefinitionModule,
  demande: DemandeDocument,
  structure: StructureModule,
  reglages: ReglagesAlignement,
  maintenant: Date = new Date(),
): OptionsDocument {
  switch (demande.type) {
    case 'vierge':
      return optionsFicheVierge(module, structure, demande.orientation, maintenant);
    case 'fiche':
      return optionsFiche(
        module,
        demande.enregistrements[0] ?? {},
        demande.titre,
        demande.orientation,
        structure,
        maintenant,
      );
    case 'liste':
      return optionsListe(
        module,
        demande.enregistrements,
        demande.titre,
        demande.orientation,
        structure,
        reglages,
        maintenant,
      );
  }
}

// ---------------------------------------------------------------- names and outcomes

const prefixeFichier = (type: TypeDocumentModule, moduleId: string, o: Orientation): string =>
  type === 'vierge' ? `fiche-vierge-${moduleId}-${o}` : `${moduleId}-${o}`;

/** Name suggested to the viewer (used when sharing). */
export const nomPdfSuggere = (type: TypeDocumentModule, moduleId: string, o: Orientation): string =>
  `${prefixeFichier(type, moduleId, o)}.pdf`;

/** Name of a saved or opened PDF: unique by the time in milliseconds. */
export const nomPdfEnregistre = (
  type: TypeDocumentModule,
  moduleId: string,
  o: Orientation,
  ms: number = Date.now(),
): string => `${prefixeFichier(type, moduleId, o)}-${ms}.pdf`;


/** Saves or opens a PDF and words its outcome; never throws. */
export async function resultatExport(
  operation: () => Promise<{ ok: boolean; message?: string }>,
  orientation: Orientation,
): Promise<string> {
  const o = libelleOrientation(orientation);
  try {
    const r = await operation();
    if (r.message) return `${r.message} (${o})`;
    return r.ok ? `Export PDF terminé (${o}).` : "Échec de l'export PDF.";
  } catch (e) {
    return `Erreur export PDF : ${texteErreur(e)}`;
  }
}

/** Prints and words the outcome; never throws. */
export async function resultatImpression(
  operation: () => Promise<{ ok: boolean; message?: string }> | { ok: boolean; message?: string },
  orientation: Orientation,
): Promise<string> {
  const o = libelleOrientation(orientation);
  try {
    const r = await operation();
    if (r.message) return `${r.message} (${o})`;
    return r.ok ? `Impression prête (${o}).` : 'Impression impossible.';
  } catch (e) {
    return `Erreur impression : ${texteErreur(e)}`;
  }
}
