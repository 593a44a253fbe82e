// Version conflicts waiting for the user's choice, oldest first. The list shown is kept in
// memory: a postponed package or collaborator conflict comes back when the same difference
// is met again. The main device's Wi-Fi conflicts (a collaborator's change held back from
// overwriting a newer local edit) are also kept in the database until settled, since the
// server forgets the change once the main device has confirmed it.
import { moduleParTable, type EnregistrementModule } from '../engine/catalogue';
import { db } from '../engine/db';

/** Where a conflict was met: a package import, or a version refusal of the Wi-Fi server. */
export type SourceConflit = 'paquet' | 'wifi';

export interface Conflit {
  readonly table: string;
  readonly id: string;
  /** The record as this device has it. */
  readonly local: EnregistrementModule;
  /** The other side's record. */
  readonly distant: EnregistrementModule;
  readonly source: SourceConflit;
  /**
   * On the main device, the op_uuid of the collaborator's change held back: the conflict
   * is kept in this device's storage and settled here, which also drops it from there.
   */
  readonly opWifi?: string;
}

export type ChoixConflit = 'local' | 'distant';

let enAttente: readonly Conflit[] = [];
const abonnes = new Set<() => void>();

function changer(suite: readonly Conflit[]): void {
  enAttente = suite;
  abonnes.forEach((f) => f());
}

/** The pending list (a new array after every change, so screens can compare it). */
export const lireConflits = (): readonly Conflit[] => enAttente;

export function abonnerConflits(f: () => void): () => void {
  abonnes.add(f);
  return () => abonnes.delete(f);
}

export function ajouterConflits(conflits: readonly Conflit[]): void {
  if (conflits.length > 0) changer([...enAttente, ...conflits]);
}

/** Removes one settled conflict (the first one shown); other entries keep their order. */
export function retirerConflit(conflit: Conflit): void {
  const position = enAttente.indexOf(conflit);
  if (position >= 0) changer([...enAttente.slice(0, position), ...enAttente.slice(position + 1)]);
}

/** Drops the pending conflicts met in one place (a collaborator's session ended: its conflicts go with it). */
export function retirerConflitsSource(source: SourceConflit): void {
  if (enAttente.some((c) => c.source === source)) changer(enAttente.filter((c) => c.source !== source));
}

/**
 * Shows conflicts kept in storage: each replaces the one shown for the same record (a newer
 * change of the same collaborator's record) or joins the end of the list.
 */
export function poserConflitsConserves(conflits: readonly Conflit[]): void {
  if (conflits.length === 0) return;
  const suite = [...enAttente];
  for (const c of conflits) {
    const position = suite.findIndex(
      (e) => e.opWifi !== undefined && e.source === c.source && e.table === c.table && e.id === c.id,
    );
    if (position >= 0) suite[position] = c;
    else suite.push(c);
  }
  changer(suite);
}

/** "Reporter": drops every pending conflict from the list shown; nothing is written. */
export function reporterConflits(): void {
  if (enAttente.length > 0) changer([]);
}

// ---------------------------------------------------------------- what the dialog shows

/** A record's version; 1 where it is missing, as the store starts counting at 1. */
export function versionDe(r: { version_enregistrement?: unknown }): number {
  const v = Number(r.version_enregistrement);
  return r.version_enregistrement !== undefined && r.version_enregistrement !== null && Number.isFinite(v) ? v : 1;
}

/** Bookkeeping members left out of the comparison. */
const HORS_COMPARAISON = new Set([
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
]);

export interface LigneComparaison {
  readonly cle: string;
  /** The field's label in its module, else its name. */
  readonly libelle: string;
  readonly local: string;
  readonly distant: string;
  readonly differe: boolean;
}

/** A value as the table shows it: "—" for a missing or null value. */
export function valeurTexte(valeur: unknown): string {
  if (valeur === undefined || valeur === null) return '—';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'object') return JSON.stringify(valeur);
  return String(valeur);
}

/** One row per field of either record: the local record's order, then fields only the other has. */
export function lignesComparaison(conflit: Conflit): LigneComparaison[] {
  const module = moduleParTable(conflit.table);
  const cles = [...Object.keys(conflit.local), ...Object.keys(conflit.distant)].filter(
    (cle, position, toutes) => !HORS_COMPARAISON.has(cle) && toutes.indexOf(cle) === position,
  );
  return cles.map((cle) => {
    const local = valeurTexte(conflit.local[cle]);
    const distant = valeurTexte(conflit.distant[cle]);
    const libelle = module?.champs.find((c) => c.cle === cle)?.libelle ?? cle;
    return { cle, libelle, local, distant, differe: local !== distant };
  });
}

/** The module's name, or the table name when it is not a module table. */
export const nomModuleConflit = (conflit: Conflit): string => moduleParTable(conflit.table)?.nom ?? conflit.table;

/** "Conflit de synchronisation (n restant[s])". */
export const titreConflits = (n: number): string => `Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`;

export const badgeConflit = (source: SourceConflit): string =>
  source === 'wifi' ? 'Conflit Wi-Fi (HTTP 409)' : 'Conflit paquet local (.json)';

// ---------------------------------------------------------------- kept on the main device

/** `meta` key of the main device's Wi-Fi conflicts waiting for a choice. */
export const CLE_CONFLITS_WIFI = 'wifi_conflits_en_attente';

const estObjet = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);
const estFiche = (v: unknown): v is EnregistrementModule => estObjet(v) && typeof v.id === 'string' && v.id !== '';

export const estConflitConserve = (v: unknown): v is Conflit & { readonly opWifi: string } =>
  estObjet(v) &&
  typeof v.table === 'string' &&
  typeof v.id === 'string' &&
  v.source === 'wifi' &&
  typeof v.opWifi === 'string' &&
  v.opWifi !== '' &&
  estFiche(v.local) &&
  estFiche(v.distant);

// Both hand back the database's own promise (no async wrapper), so that awaiting them inside
// a transaction keeps to it.

/** The kept list (joins the caller's transaction when it includes `meta`); unreadable items are left out. */
export function lireConflitsConserves(): Promise<(Conflit & { readonly opWifi: string })[]> {
  return db.meta
    .get(CLE_CONFLITS_WIFI)
    .then((entree) => (Array.isArray(entree?.valeur) ? entree.valeur.filter(estConflitConserve) : []));
}

export function ecrireConflitsConserves(liste: readonly Conflit[]): Promise<string> {
  return db.meta.put({ cle: CLE_CONFLITS_WIFI, valeur: [...liste] });
}
