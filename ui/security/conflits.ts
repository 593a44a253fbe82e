// Version conflicts waiting for the user's choice, oldest first. Kept in memory only:
// a postponed or forgotten conflict comes back when the same difference is met again.
import { moduleParTable, type EnregistrementModule } from '../engine/catalogue';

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

/** "Reporter": drops every pending conflict; nothing is written. */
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
