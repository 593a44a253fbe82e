// Records and database snapshots shared by the backup and sync tests.
import type { EnregistrementModule } from '../engine/catalogue';
import { db } from '../engine/db';

/** A stored artist record at version 2, with its own operation id; `valeurs` override anything. */
export const fiche = (id: string, valeurs: Record<string, unknown> = {}): EnregistrementModule => ({
  nom_artiste: `Artiste ${id}`,
  defraiement_sortie: 5000,
  id,
  op_uuid: `op-${id}`,
  version_enregistrement: 2,
  cree_le: '2026-02-01T10:00:00.000Z',
  modifie_le: '2026-02-03T10:00:00.000Z',
  est_exemple: false,
  est_formation: false,
  ...valeurs,
});

/** Every table of the database, for "nothing changed" checks. */
export async function instantane(): Promise<Record<string, unknown[]>> {
  const tout: Record<string, unknown[]> = {};
  for (const t of db.tables) tout[t.name] = await t.toArray();
  return tout;
}
