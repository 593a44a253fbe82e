// Journal entries for the unit tests of the journal screen.
import { GENESE, type EntreeJournal } from '../journal';

/** A minimal entry; hashes are not checked by these display rules. */
export function entree(i: number, horodatage?: string, id?: string): EntreeJournal {
  const hex = i.toString(16).padStart(4, '0');
  return {
    id: id ?? `00000000-0000-4000-8000-${hex.padStart(12, '0')}`,
    horodatage: horodatage ?? new Date(Date.UTC(2026, 10, 30, 8, 0, 0) + i * 61_001).toISOString(),
    utilisateur: 'chef',
    action: 'CREATION',
    cible: `membres_troupe_danse:id-${i}`,
    details: `version=${i}`,
    hash_precedent: GENESE,
    hash_courant: (hex.repeat(16) + 'a'.repeat(64)).slice(0, 64),
  };
}
