// Organisation settings ("structure"), colour theme and form display settings.
import { db } from './db';
import { ajouterEntreeJournal } from './journal';
import { paysParCode } from './money';
import { texteErreur } from './erreurs';

// ---------------------------------------------------------------- structure

export interface Structure {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export const CLE_STRUCTURE = 'structure';

export const STRUCTURE_DEFAUT: Readonly<Structure> = Object.freeze({
  nomOrganisme: 'Mon Entreprise',
  niveaux: [],
  paysCode: 'CG',
  devise: 'FCFA',
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: 'Brazzaville',
  signataireTitre: '',
  signataireNom: '',
  signataireFonction: 'Le Responsable',
  afficherLogo: false,
  apposerSignature: false,
  apposerCachet: false,
});

export const MESSAGE_STRUCTURE_ENREGISTREE = 'Identité et préférences documentaires enregistrées.';
export const MESSAGE_VISUEL_IMPORTE = 'Visuel importé et activé pour vos documents A4.';
export const MESSAGE_VISUEL_ILLISIBLE = 'Impossible de charger ce fichier image.';

export interface ResultatOperation {
  ok: boolean;
  message: string;
}

/** Lays a stored record over the defaults: a missing key takes its default. */
export function fusionnerStructure(stockee: unknown): Structure {
  const base: Structure = { ...STRUCTURE_DEFAUT, niveaux: [...STRUCTURE_DEFAUT.niveaux] };
  if (!stockee || typeof stockee !== 'object' || Array.isArray(stockee)) return base;
  const enregistree = Object.fromEntries(
    Object.entries(stockee as Record<string, unknown>).filter(([, v]) => v !== undefined),
  );
  return { ...base, ...enregistree } as Structure;
}

// The settings as the interface currently uses them; the shell listens to changes.
let structureCourante: Structure = fusionnerStructure(null);
const abonnes = new Set<() => void>();

export const lireStructureCourante = (): Structure => structureCourante;

export function definirStructureCourante(structure: Structure): void {
  structureCourante = structure;
  abonnes.forEach((f) => f());
}

export function abonnerStructure(f: () => void): () => void {
  abonnes.add(f);
  return () => abonnes.delete(f);
}

/** Reads "structure" laid over the defaults; an unreadable entry yields the defaults. */
export async function lireStructure(): Promise<Structure> {
  try {
    const entree = await db.parametres.get(CLE_STRUCTURE);
    return fusionnerStructure(entree?.valeur);
  } catch {
    return fusionnerStructure(null);
  }
}

/** Writes the record as it is (used by the set-up assistant and by enregistrerStructure). */
export async function stockerStructure(structure: Structure): Promise<void> {
  await db.parametres.put({ cle: CLE_STRUCTURE, valeur: structure });
}

// Set by the Wi-Fi sharing side while its server runs: publishes a new snapshot.
let publierInstantane: (() => Promise<void> | void) | null = null;
export function definirPublicationInstantane(f: (() => Promise<void> | void) | null): void {
  publierInstantane = f;
}

/** `utilisateur` is the name written in the journal (the signed-in account). */
export async function enregistrerStructure(
  structure: Structure,
  message: string = MESSAGE_STRUCTURE_ENREGISTREE,
  utilisateur = 'proprietaire',
): Promise<ResultatOperation> {
  try {
    await db.transaction('rw', db.parametres, db.journal, async () => {
      await stockerStructure(structure);
      await ajouterEntreeJournal(
        utilisateur,
        'MAJ_PARAMETRES',
        CLE_STRUCTURE,
        structure.nomOrganisme,
      );
    });
  } catch (e) {
    return { ok: false, message: `Enregistrement des paramètres impossible : ${texteErreur(e)}` };
  }
  definirStructureCourante(structure);
  try {
    await publierInstantane?.();
  } catch {
    // the next data change publishes again; the settings themselves are stored
  }
  return { ok: true, message };
}

export type CleVisuel = 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
export type DrapeauVisuel = 'afficherLogo' | 'apposerSignature' | 'apposerCachet';

const IMAGE_ACCEPTEE = /^data:image\/(png|jpeg|webp)[;,]/i;

function lireCommeDataUrl(fichier: Blob): Promise<string> {
  return new Promise((resoudre, rejeter) => {
    const lecteur = new FileReader();
    lecteur.onload = () =>
      typeof lecteur.result === 'string' ? resoudre(lecteur.result) : rejeter(new Error('vide'));
    lecteur.onerror = () => rejeter(lecteur.error ?? new Error('lecture'));
    lecteur.readAsDataURL(fichier);
  });
}

/** Stores a picture (PNG, JPEG or WebP, as it is) in the settings and switches its flag on. */
export async function importerVisuel(
  cle: CleVisuel,
  drapeau: DrapeauVisuel,
  fichier: Blob,
  utilisateur = 'proprietaire',
): Promise<ResultatOperation> {
  let dataUrl: string;
  try {
    dataUrl = await lireCommeDataUrl(fichier);
  } catch {
    return { ok: false, message: MESSAGE_VISUEL_ILLISIBLE };
  }
  // Documents embed the picture: anything but the three image formats would break them.
  if (!IMAGE_ACCEPTEE.test(dataUrl)) return { ok: false, message: MESSAGE_VISUEL_ILLISIBLE };
  return enregistrerStructure(
    { ...structureCourante, [cle]: dataUrl, [drapeau]: true },
    MESSAGE_VISUEL_IMPORTE,
    utilisateur,
  );
}

/** Country choice on the settings screen: code, currency and header mentions follow it. */
export function appliquerPays(structure: Structure, code: string): Structure {
  const pays = paysParCode(code);
  return {
    ...structure,
    paysCode: pays.code,
    devise: pays.deviseAffichee,
    mentionsDroite: `${pays.nom}\nDevise : ${pays.deviseAffichee} (${pays.devise})`,
  };
}

/** How a country is offered in lists: name, (dialling code — currency text). */
export function libellePays(pays: { nom: string; indicatif: string; deviseAffichee: string }): string {
  return `${pays.nom} (${pays.indicatif} — ${pays.deviseAffichee})`;
}


// ---------------------------------------------------------------- theme

export type Theme = 'clair' | 'sombre';
export const CLE_THEME = 'okapix-theme';

// ---------------------------------------------------------------- form display

export interface Affichage {
  hauteurChampPx: number;
  espacementLibellePx: number;
  personnaliseParUtilisateur: boolean;
}

export const CLE_AFFICHAGE = 'okapix-form-affichage';
export const CLE_AFFICHAGE_TELEPHONE = 'okapix-form-affichage-android';
export const BORNES_HAUTEUR = { min: 40, max: 56 } as const;
export const BORNES_ECART = { min: 2, max: 16 } as const;

export function affichageParDefaut(telephone: boolean): Affichage {
  return telephone
    ? { hauteurChampPx: 40, espacementLibellePx: 2, personnaliseParUtilisateur: false }
    : { hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: false };
}

export const cleAffichage = (telephone: boolean): string =>
  telephone ? CLE_AFFICHAGE_TELEPHONE : CLE_AFFICHAGE;

function borner(valeur: unknown, bornes: { min: number; max: number }, defaut: number): number {
  const n = typeof valeur === 'number' ? valeur : typeof valeur === 'string' ? Number(valeur) : NaN;
  if (valeur === '' || !Number.isFinite(n)) return defaut;
  return Math.min(bornes.max, Math.max(bornes.min, Math.round(n)));
}

/** Clamps height to 40..56 and gap to 2..16; a missing or non-numeric value takes the layout default. */
export function bornerAffichage(valeurs: unknown, telephone: boolean): Affichage {
  const defaut = affichageParDefaut(telephone);
  const v = valeurs && typeof valeurs === 'object' ? (valeurs as Record<string, unknown>) : {};
  return {
    hauteurChampPx: borner(v.hauteurChampPx, BORNES_HAUTEUR, defaut.hauteurChampPx),
    espacementLibellePx: borner(v.espacementLibellePx, BORNES_ECART, defaut.espacementLibellePx),
    personnaliseParUtilisateur: v.personnaliseParUtilisateur === true,
  };
}
