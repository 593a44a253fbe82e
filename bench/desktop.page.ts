// Page side of the desktop benchmarks: bundled and loaded into the running window, it
// fills the data folder the way a troupe's use would, through the application's own code
// (owner account, then records saved by the store's batch path with their journal).
import { CATALOGUE, calculerChamps } from '../ui/engine/catalogue';
import { db } from '../ui/engine/db';
import { enregistrerLot } from '../ui/engine/store';
import { BROUILLON_INITIAL, construireStructure } from '../ui/security/assistant';
import { creerCompteProprietaire } from '../ui/security/proprietaire';

const IDENTIFIANT = 'proprietaire';

/**
 * Owner account with `pin` (once), then `n` records in the module at `indice` made from the
 * module's examples. Answers nothing past the last module.
 */
export async function peupler(indice: number, n: number, pin: string): Promise<{ ms: number } | null> {
  const module = CATALOGUE[indice];
  if (!module) return null;
  const debut = performance.now();
  if ((await db.comptes.count()) === 0) {
    await creerCompteProprietaire(IDENTIFIANT, pin, construireStructure({ ...BROUILLON_INITIAL }));
  }
  const premierChamp = module.champs[0].cle;
  const valeurs = Array.from({ length: n }, (_, i) => {
    const modele = module.exemples[i % module.exemples.length];
    return { ...calculerChamps(module, { ...modele }), [premierChamp]: `${String(modele[premierChamp] ?? '')} n° ${i}` };
  });
  await enregistrerLot(module.table, valeurs, IDENTIFIANT);
  return { ms: performance.now() - debut };
}
