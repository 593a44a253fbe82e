// Version conflicts waiting for the user's choice, oldest first. Kept in memory only:
// a postponed or forgotten conflict comes back when the same difference is met again.
import type { EnregistrementModule } from '../engine/catalogue';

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

/** "Reporter": drops every pending conflict; nothing is written. */
export function reporterConflits(): void {
  if (enAttente.length > 0) changer([]);
}
