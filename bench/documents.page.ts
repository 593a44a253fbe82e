// Page side of the documents benchmark: runs in Chromium, exposes two functions.
import { CATALOGUE, calculerChamps, type EnregistrementModule } from '../ui/engine/catalogue';
import { optionsListe } from '../ui/documents/optionsModule';
import {
  chargerGenerateurPdf,
  definitionDocument,
  pdfDocument,
  produirePdf,
} from '../ui/documents/pdf';
import type { Structure } from '../ui/engine/settings';

const M5 = CATALOGUE[4];
const STRUCTURE: Structure = {
  nomOrganisme: 'Ballet Ngoma Ya Kongo',
  niveaux: [],
  paysCode: 'CG',
  devise: 'FCFA',
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: 'Brazzaville',
  signataireTitre: '',
  signataireNom: 'Jean Mabiala',
  signataireFonction: 'Chef de troupe',
  afficherLogo: false,
  apposerSignature: false,
  apposerCachet: false,
};

function enregistrements(n: number): EnregistrementModule[] {
  return Array.from({ length: n }, (_, i) => {
    const modele = M5.exemples[i % 3];
    return {
      ...calculerChamps(M5, { ...modele }),
      code_operation: `CAI-FKR-${String(i + 1).padStart(4, '0')}`,
      id: `r${i}`,
      op_uuid: '',
      version_enregistrement: 1,
      cree_le: '',
      modifie_le: '',
      est_exemple: false,
      est_formation: false,
    };
  });
}

export interface Essai {
  ms: number;
  gelMs: number;
  octets: number;
  pages: number;
}

/** Longest gap between 10 ms ticks while `travail` runs: how long the page stays frozen. */
async function avecGel<T>(travail: () => Promise<T>): Promise<[T, number]> {
  let dernier = performance.now();
  let pire = 0;
  const minuterie = setInterval(() => {
    const t = performance.now();
    pire = Math.max(pire, t - dernier);
    dernier = t;
  }, 10);
  const r = await travail();
  pire = Math.max(pire, performance.now() - dernier);
  clearInterval(minuterie);
  return [r, pire];
}

let options: ReturnType<typeof optionsListe> | null = null;

/** Builds the register's options and loads the generator in the page; answers the load time. */
async function preparer(lignes: number): Promise<number> {
  options = optionsListe(M5, enregistrements(lignes), 'État — Caisse', 'landscape', STRUCTURE);
  const t0 = performance.now();
  await chargerGenerateurPdf();
  return performance.now() - t0;
}

/** One PDF, in the page itself or in the worker as the application makes it. */
async function produire(ou: 'page' | 'travailleur'): Promise<Essai> {
  const o = options;
  if (!o) throw new Error('preparer() first');
  const debut = performance.now();
  const [base64, gelMs] = await avecGel(async () =>
    ou === 'page' ? produirePdf(definitionDocument(o)) : (await pdfDocument(o)).base64,
  );
  const ms = performance.now() - debut;
  const binaire = atob(base64);
  return {
    ms,
    gelMs,
    octets: binaire.length,
    pages: (binaire.match(/\/Type \/Page\b/g) ?? []).length,
  };
}

Object.assign(globalThis, {
  preparerDocuments: preparer,
  produireDocument: produire,
});
document.title = 'pret';
