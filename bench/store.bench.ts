// Record store and credential hashing figures.
// Run: cd ui && npm run bench   (or: npx vite-node ../bench/store.bench.ts)
import { viderBase } from '../ui/test-setup';
import { db } from '../ui/engine/db';
import { verifierJournal } from '../ui/engine/journal';
import { enregistrer } from '../ui/engine/store';
import {
  ITERATIONS_EMPREINTE,
  deriverEmpreinteSecours,
  deriverEmpreinteWebCrypto,
  genererSelHex,
} from '../ui/security/accounts';

const NOMBRE = 10_000;
const TABLE = 'membres_troupe_danse';

async function chronometrer<T>(travail: () => Promise<T>): Promise<[T, number]> {
  const debut = performance.now();
  const resultat = await travail();
  return [resultat, performance.now() - debut];
}

const ms = (duree: number) => `${duree.toFixed(0)} ms`;

await viderBase();

const [, dureeRemplissage] = await chronometrer(async () => {
  for (let i = 1; i <= NOMBRE; i++) {
    await enregistrer(
      TABLE,
      {
        matricule_membre: `ART-FKR-${String(i).padStart(5, '0')}`,
        date_adhesion: '12/01/2025',
        nom_artiste: `Artiste n° ${i}`,
        role_artistique: 'Danseuse / Danseur de ligne',
        telephone_membre: '+242 06 111 22 33 · Bacongo',
        taille_tenue: 'Taille M',
        defraiement_sortie: 5000 + (i % 10) * 1000,
        statut: 'Bénévole actif',
        observations: 'Danses du terroir, chœur.',
      },
      'bench',
    );
  }
});
console.log(
  `enregistrer: ${NOMBRE} records in ${ms(dureeRemplissage)} → ${Math.round((NOMBRE * 1000) / dureeRemplissage)} records/s (fake-indexeddb)`,
);

const [verification, dureeVerification] = await chronometrer(() => verifierJournal());
console.log(
  `verifierJournal: ${verification.total} entries, intact=${verification.intact} in ${ms(dureeVerification)}`,
);

const sel = genererSelHex();
for (const [nom, deriver] of [
  ['WebCrypto', deriverEmpreinteWebCrypto],
  ['JavaScript fallback', deriverEmpreinteSecours],
] as const) {
  const [, duree] = await chronometrer(() => deriver('482913', sel, ITERATIONS_EMPREINTE));
  console.log(`deriverEmpreinte (${nom}, ${ITERATIONS_EMPREINTE} iterations): ${ms(duree)}`);
}

db.close();
