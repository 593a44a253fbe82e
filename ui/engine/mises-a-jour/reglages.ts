// Hands the updates layer the application's identity, trusted keys, storage and
// data once, and holds the built-in release notes.
import {
  acquitterAnnonce,
  definirReglagesMaj,
  adressesManifeste,
  rappelMiseAJourDu,
  versionAnnonceeApresMaj,
  type ReglagesMaj,
} from '../../native/updates';
import { APPLICATION, CATALOGUE, EDITEUR } from '../catalogue';
import { db, tableModule } from '../db';
import { ajouterEntreeJournal } from '../journal';
import { lireStructure } from '../settings';
import { ecrireLocal, lireLocal, supprimerLocal } from '../../kit/stockage';

let installe = false;

export function reglagesApplication(): ReglagesMaj {
  return {
    version: APPLICATION.version,
    identifiantPaquet: APPLICATION.identifiantPaquet,
    clesPubliques: APPLICATION.clesPubliquesMaj,
    adressesManifeste: adressesManifeste(new URL(EDITEUR.siteWeb).hostname),
    stockage: { lire: lireLocal, ecrire: ecrireLocal, supprimer: supprimerLocal },
    donnees: {
      tables: async () =>
        Promise.all(
          CATALOGUE.map(async (m) => [m.table, await tableModule(m.table).toArray()] as const),
        ),
      structure: () => lireStructure(),
      nombreComptes: () => db.comptes.count(),
      ecrireMeta: async (cle, valeur) => {
        await db.meta.put({ cle, valeur });
      },
      journaliser: async (utilisateur, action, cible, details) => {
        await ajouterEntreeJournal(utilisateur, action, cible, details);
      },
    },
  };
}

/** Called before any update operation; idempotent. */
export function installerReglagesMaj(): void {
  if (installe) return;
  definirReglagesMaj(reglagesApplication());
  installe = true;
}

/** The reminder as the shell computes it once at start. */
export function rappelMajApplication(): boolean {
  installerReglagesMaj();
  return rappelMiseAJourDu(Date.now());
}

/** The version whose post-update notice the home dashboard shows, computed once at start. */
export function annonceMajApplication(): string | undefined {
  installerReglagesMaj();
  return versionAnnonceeApresMaj();
}

export function acquitterAnnonceApplication(): void {
  installerReglagesMaj();
  acquitterAnnonce();
}

export type CategorieChangement = 'Nouveautés' | 'Améliorations' | 'Corrections';

export interface NoteVersion {
  version: string;
  date: string;
  resume: string;
  changements: ReadonlyArray<{ categorie: CategorieChangement; texte: string }>;
}

export const GARANTIE =
  'Installer une nouvelle version conserve toutes vos fiches, vos comptes, vos réglages et vos documents.';

const ESPACES =
  'Danseurs, Musiciens & Troupe, Répertoire Chorégraphique & Répétitions, Prestations, Mariages, Dots & Réceptions, Tambours, Instruments & Tenues de Raphia, Cachets, Défraiements & Caisse Troupe';

export const NOTES_VERSIONS: readonly NoteVersion[] = Object.freeze([
  {
    version: '2.1.0',
    date: '02/12/2026',
    resume: `Version complète prête à travailler sans connexion Internet avec vos 5 espaces métier (${ESPACES}).`,
    changements: [
      {
        categorie: 'Nouveautés',
        texte: `Vos 5 espaces de travail sont prêts dès l'ouverture : ${ESPACES}.`,
      },
      {
        categorie: 'Nouveautés',
        texte:
          'Aperçu sur feuille A4, impression directe et enregistrement en document PDF propre pour vos fiches, vos tableaux, vos certificats et vos bilans.',
      },
      {
        categorie: 'Nouveautés',
        texte:
          'Nouvel écran Mises à jour et Nouveautés pour vérifier en un clic si une amélioration officielle est disponible, sans jamais perdre vos données.',
      },
      {
        categorie: 'Améliorations',
        texte:
          'Formulaires rapides sur téléphone (deux ou trois cases côte à côte), montants clairs avec espaces de milliers et mode sombre conservé même après verrouillage.',
      },
      {
        categorie: 'Corrections',
        texte:
          "Le bouton Retour du téléphone ferme proprement la fenêtre ouverte sans jamais vous faire sortir brusquement de l'application.",
      },
    ],
  },
]);
