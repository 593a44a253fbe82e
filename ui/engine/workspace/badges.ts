// Colour class and phone label of a status badge, found by keywords on the value.
import { normaliserRecherche } from './recherche';

export type CouleurBadge = 'vert' | 'orange' | 'rouge' | 'gris' | 'neutre';

const COULEURS: readonly (readonly [CouleurBadge, readonly string[]])[] = [
  ['vert', ['pay', 'valid', 'term', 'actif', 'service', 'confirm', 'conform', 'vers']],
  [
    'orange',
    [
      'attent',
      'cours',
      'bas',
      'planif',
      'garage',
      'répar',
      'repar',
      'partiel',
      'acquis',
      'déclar',
      'declar',
      'suivi',
    ],
  ],
  ['rouge', ['annul', 'rejet', 'retard', 'suspend', 'impay']],
  ['gris', ['archiv', 'clos', 'clôtur']],
];

export function couleurBadge(valeur: string): CouleurBadge {
  const texte = valeur.toLowerCase();
  for (const [couleur, mots] of COULEURS) {
    if (mots.some((m) => texte.includes(m))) return couleur;
  }
  return 'neutre';
}

// Keywords are written without accents: values are compared in their unaccented form.
const LIBELLES_COURTS: readonly (readonly [string, readonly string[]])[] = [
  ['Conforme', ['conforme', 'en regle']],
  ['Acquisition', ['acquisition']],
  ['Partiel', ['partiel']],
  ['Réparation', ['reparation', 'garage', 'immobilis', 'maintenance']],
  ['Déclaré', ['declare', 'signale']],
  ['Versée', ['versee', 'contribution vers']],
  ['Versé', ['verse', 'encaisse', 'solde']],
  ['Clos', ['clos', 'cloture', 'archive', 'resolu', 'termine']],
  ['Actif', ['en service', 'actif', 'active', 'exploitation']],
  ['En attente', ['attente', 'a valider', 'a prevoir']],
  ['En cours', ['en cours', 'suivi']],
  ['Retard', ['retard', 'impaye', 'arriere', 'echu']],
  ['Annulé', ['annule', 'rejete', 'suspendu', 'resilie']],
  ['Payé', ['paye', 'regle']],
  ['Validé', ['valide', 'confirme', 'approuve']],
];

/** The badge text on phones; the full value stays available as its tooltip. */
export function libelleCourtStatut(valeur: string): string {
  const texte = normaliserRecherche(valeur);
  for (const [libelle, mots] of LIBELLES_COURTS) {
    if (mots.some((m) => texte.includes(m))) return libelle;
  }
  if (valeur.length <= 12) return valeur;
  const premier = valeur.split(/[\s/-]+/)[0];
  return premier.length >= 4 && premier.length <= 12 ? premier : valeur;
}
