// Page side of the documents benchmark: runs in Chromium, exposes one function.
import {
  CATALOGUE,
  calculerChamps,
  type EnregistrementModule,
} from "../ui/engine/catalogue";
import { optionsListe } from "../ui/documents/documentsModule";
import {
  chargerGenerateurPdf,
  definitionDocument,
  pdfDocument,
  produirePdf,
} from "../ui/documents/pdf";
import type { Structure } from "../ui/engine/settings";

const M5 = CATALOGUE[4];
const STRUCTURE: Structure = {
  nomOrganisme: "Ballet Ngoma Ya Kongo",
  niveaux: [],
  paysCode: "CG",
  devise: "FCFA",
  mentionsDroite: "République du Congo\nDevise : FCFA (XAF)",
  villeSignature: "Brazzaville",
  signataireTitre: "",
  signataireNom: "Jean Mabiala",
  signataireFonction: "Chef de troupe",
  afficherLogo: false,
  apposerSignature: false,
  apposerCachet: false,
};

function enregistrements(n: number): EnregistrementModule[] {
  return Array.from({ length: n }, (_, i) => {
    const modele = M5.exemples[i % 3];
    return {
      ...calculerChamps(M5, { ...modele }),
      code_operation: `CAI-FKR-${String(i + 1).padStart(4, "0")}`,
      id: `r${i}`,
      op_uuid: "",
      version_enregistrement: 1,
      cree_le: "",
      modifie_le: "",
      est_exemple: false,
      est_formation: false,
    };
  });
}

interface Serie {
  ms: number[];
  gelMs: number[];
}

export interface Mesure {
  chargementMs: number;
  fil: Serie;
  travailleur: Serie;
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

async function mesurer(lignes: number, repetitions: number): Promise<Mesure> {
  const options = optionsListe(
    M5,
    enregistrements(lignes),
    "État — Caisse",
    "landscape",
    STRUCTURE,
  );
  const resultat: Mesure = {
    chargementMs: 0,
    fil: { ms: [], gelMs: [] },
    travailleur: { ms: [], gelMs: [] },
    octets: 0,
    pages: 0,
  };
  // In this thread: the generator itself.
  const t0 = performance.now();
  await chargerGenerateurPdf();
  resultat.chargementMs = performance.now() - t0;
  for (let i = 0; i < repetitions; i += 1) {
    const debut = performance.now();
    const [, gel] = await avecGel(() =>
      produirePdf(definitionDocument(options)),
    );
    resultat.fil.ms.push(performance.now() - debut);
    resultat.fil.gelMs.push(gel);
  }
  // As the application does it: in the worker (its first run loads the generator there).
  let base64 = "";
  for (let i = 0; i <= repetitions; i += 1) {
    const debut = performance.now();
    const [r, gel] = await avecGel(() => pdfDocument(options));
    if (i > 0) {
      resultat.travailleur.ms.push(performance.now() - debut);
      resultat.travailleur.gelMs.push(gel);
    }
    base64 = r.base64;
  }
  const binaire = atob(base64);
  resultat.octets = binaire.length;
  resultat.pages = (binaire.match(/\/Type \/Page\b/g) ?? []).length;
  return resultat;
}

(globalThis as { mesurerDocuments?: typeof mesurer }).mesurerDocuments =
  mesurer;
document.title = "pret";
