// The printable help guide: document options made only of sections, and the outcome
// texts of its preview. Pure: no React.
import { APPLICATION, type DefinitionModule } from '../catalogue';
import { aujourdhui } from '../dates';
import type { Orientation } from '../../documents/layout';
import type { OptionsDocument, SectionDocument, StructureDocument } from '../../documents/options';
import {
  MESSAGE_ECHEC_EXPORT,
  MESSAGE_IMPRESSION_IMPOSSIBLE,
  MESSAGE_IMPRESSION_PRETE,
  messageOuDefaut,
  type ResultatAction,
} from '../../documents/messages';
import { nomDocumentModule } from './sujets';

export const REFERENCE_GUIDE = 'AIDE-FKR';
export const NOM_FICHIER_GUIDE = 'Guide-Aide-fkr.pdf';

export const MESSAGE_GUIDE_ENREGISTRE = 'Guide PDF enregistré.';
export { MESSAGE_ECHEC_EXPORT, MESSAGE_IMPRESSION_IMPOSSIBLE, MESSAGE_IMPRESSION_PRETE, messageOuDefaut };
export type { ResultatAction };

/** How many field labels a module section lists. */
const CHAMPS_PRINCIPAUX = 6;

function sectionsGenerales(nom: string): SectionDocument[] {
  return [
    {
      titre: '1. Travail 100 % hors ligne et données sur votre appareil',
      encadre: 'simple',
      paragraphes: [
        `Toutes vos données dans ${nom} sont enregistrées directement sur votre téléphone ou votre ordinateur.`,
        "Aucune connexion Internet n'est demandée pour saisir vos fiches, rechercher, filtrer, calculer, imprimer ou enregistrer vos documents PDF et CSV.",
      ],
    },
    {
      titre: '2. Mises à jour ponctuelles sans perte de données',
      encadre: 'simple',
      paragraphes: [
        'Aucune mise à jour ne se lance toute seule en arrière-plan. Ouvrez « Mises à jour & Nouveautés » quand vous le souhaitez pour lire le journal des améliorations en français clair ou vérifier si une nouvelle version certifiée est disponible.',
        "Avant chaque mise à jour, une sauvegarde locale automatique protège vos dossiers : vos fiches restent intactes après l'installation.",
      ],
    },
    {
      titre: '3. Sauvegardes chiffrées et verrouillage par code PIN',
      encadre: 'simple',
      paragraphes: [
        'Dans Paramètres, exportez régulièrement une sauvegarde chiffrée protégée par votre phrase secrète. Verrouillez votre session en un geste avec le bouton cadenas en haut à droite.',
      ],
    },
  ];
}

export function sectionModule(module: DefinitionModule): SectionDocument {
  const champs = module.champs.slice(0, CHAMPS_PRINCIPAUX).map((c) => c.libelle);
  return {
    titre: `Module : ${module.nom} (${module.objetCentral})`,
    paragraphes: [
      `Document officiel associé : ${nomDocumentModule(module, 'Pièce A4')}.`,
      `Champs principaux : ${champs.join(', ')}.`,
    ],
    points: [
      'Appuyez sur « + » pour créer un nouvel enregistrement.',
      'Ouvrez une ligne pour consulter la fiche complète, partager sur WhatsApp, afficher « Aperçu & PDF A4 » ou « Imprimer ».',
      'Utilisez « Fiche vierge » en tête de liste pour imprimer un relevé papier de terrain.',
    ],
  };
}

/** The guide: three general sections, then one per module in catalogue order. */
export function optionsGuide(
  catalogue: readonly DefinitionModule[],
  structure: StructureDocument,
  orientation: Orientation = 'portrait',
  maintenant: Date = new Date(),
): OptionsDocument {
  return {
    titre: `Guide d'utilisation hors ligne — ${APPLICATION.nom}`,
    sousTitre: `Manuel pratique pas-à-pas · Version ${APPLICATION.version}`,
    reference: REFERENCE_GUIDE,
    dateDocument: aujourdhui(maintenant),
    structure,
    orientation,
    entetes: [],
    lignes: [],
    sections: [...sectionsGenerales(APPLICATION.nom), ...catalogue.map(sectionModule)],
    signable: false,
  };
}

/** Saving or opening the guide: the builder's message, else the outcome text. */
export const messageExportGuide = (resultat: ResultatAction | null): string =>
  messageOuDefaut(resultat, MESSAGE_GUIDE_ENREGISTRE, MESSAGE_ECHEC_EXPORT);

/** Printing the guide: the printer service's message, else the outcome text. */
export const messageImpressionGuide = (resultat: ResultatAction | null): string =>
  messageOuDefaut(resultat, MESSAGE_IMPRESSION_PRETE, MESSAGE_IMPRESSION_IMPOSSIBLE);
