// The evaluation of one module: five questions drawn from its definition, never shuffled.
import type { DefinitionModule } from '../../engine/catalogue';

export const QUESTIONS_PAR_EVALUATION = 5;
export const POINTS_PAR_BONNE_REPONSE = 4;
export const NOTE_MAXIMALE = QUESTIONS_PAR_EVALUATION * POINTS_PAR_BONNE_REPONSE;
export const SEUIL_REUSSITE = 14;

export interface Question {
  id: string;
  enonce: string;
  /** Three texts, shown in this order. */
  options: readonly [string, string, string];
  bonneIndex: number;
  explication: string;
}

/** The field a learner must recognise: the first mandatory one, else the first one. */
export function champReference(module: Pick<DefinitionModule, 'champs'>): string {
  return (module.champs.find((c) => c.obligatoire) ?? module.champs[0])?.libelle ?? 'Référence';
}

/** The document a learner must recognise: the module's first one, else its A4 list. */
export function documentReference(module: Pick<DefinitionModule, 'documents' | 'nom'>): string {
  return module.documents[0]?.nom ?? `Document ${module.nom} A4`;
}

export function genererQuestionsModule(module: DefinitionModule): Question[] {
  const { nom, objetCentral } = module;
  const c = champReference(module);
  const d = documentReference(module);
  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${nom} » ?`,
      options: [objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonneIndex: 0,
      explication: `Le module « ${nom} » est dédié à la gestion complète de « ${objetCentral} » sur votre appareil.`,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${nom} » ?`,
      options: ['Clé API distante', c, 'Mot de passe serveur'],
      bonneIndex: 1,
      explication: `Le champ « ${c} » fait partie des informations métier saisies dans ce module.`,
    },
    {
      id: 'q3',
      enonce: "Quel document officiel ce module permet-il d'éditer ?",
      options: ['Aucun document', d, 'Une page web externe'],
      bonneIndex: 1,
      explication: `Chaque fiche ou liste permet d'éditer, d'imprimer et d'enregistrer en PDF A4 « ${d} ».`,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonneIndex: 0,
      explication:
        "Le mode formation isole strictement vos essais afin de ne jamais mélanger l'entraînement et vos vraies opérations.",
    },
    {
      id: 'q5',
      enonce:
        "Comment utiliser l'application sur le terrain en cas de coupure de courant ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonneIndex: 1,
      explication:
        'La Fiche vierge papier permet de noter les opérations sur le terrain puis de les reporter proprement sans doublon.',
    },
  ];
}
