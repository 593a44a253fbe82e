import { describe, expect, it } from 'vitest';
import { CATALOGUE, type DefinitionChamp } from '../catalogue';
import { aideChamp, infobulleChamp, libelleOptimise, libelleOptimiseSansDevise, placeholderChamp } from '../libelles';
import { dispositionLarge, dispositionTelephone } from './disposition';

// Every field of the five modules: optimised label, placeholder ('liste' and 'date' for
// controls without one), phone width at 360 px, and desktop line and share.
const S = 'saisir';
const TABLE: readonly [string, string, string, string, string, number, number][] = [
  ['module1', 'matricule_membre', 'Matricule troupe', S, 'demi', 1, 20],
  ['module1', 'date_adhesion', "Date d'entrée", 'date', 'demi', 1, 20],
  ['module1', 'nom_artiste', "Nom & Prénom de l'artiste", S, 'plein', 1, 30],
  ['module1', 'role_artistique', 'Pupitre / Spécialité', 'liste', 'plein', 1, 30],
  ['module1', 'telephone_membre', 'Téléphone / Quartier', 'Ex. +242 06 123 45 67', 'plein', 2, 25],
  ['module1', 'taille_tenue', 'Taille tenue / Pagne', 'liste', 'plein', 2, 25],
  ['module1', 'defraiement_sortie', 'Quote-part par sortie (FCFA)', 'Ex. 25 000', 'plein', 2, 25],
  ['module1', 'statut', 'Statut', 'liste', 'plein', 2, 25],
  ['module1', 'observations', 'Danses maîtrisées & contact familial', 'Précisions ou notes (facultatif)', 'plein', 3, 100],
  ['module2', 'code_repetition', 'N° séance', S, 'demi', 1, 20],
  ['module2', 'date_repetition', 'Date répétition', 'date', 'demi', 1, 20],
  ['module2', 'danse_travaillee', 'Tableau ou danse répétée', S, 'plein', 1, 30],
  ['module2', 'famille_rythmique', 'Occasion coutumière', 'liste', 'plein', 1, 30],
  ['module2', 'lieu_cour', 'Cour / Espace de répétition', S, 'plein', 2, 38],
  ['module2', 'artistes_presents', 'Effectif présent', 'Ex. 1', 'plein', 2, 12],
  ['module2', 'frais_eau_collation', 'Eau & Collation cour (FCFA)', 'Ex. 25 000', 'plein', 2, 25],
  ['module2', 'statut', 'Statut', 'liste', 'plein', 2, 25],
  ['module2', 'observations', 'Alignement des pas', 'Précisions ou notes (facultatif)', 'plein', 3, 100],
  ['module3', 'code_prestation', 'N° contrat sortie', S, 'demi', 1, 20],
  ['module3', 'date_sortie', 'Date cérémonie', 'date', 'demi', 1, 20],
  ['module3', 'client_famille', 'Famille, Mariés ou Institution', S, 'plein', 1, 30],
  ['module3', 'nature_ceremonie', "Type d'événement", 'liste', 'plein', 1, 30],
  ['module3', 'lieu_prestation', "Lieu & Heure d'arrivée", S, 'plein', 2, 45],
  ['module3', 'effectif_deplace', 'Artistes alignés', 'Ex. 1', 'plein', 2, 11],
  ['module3', 'cachet_convenu', 'Cachet global convenu (FCFA)', 'Ex. 25 000', 'plein', 2, 22],
  ['module3', 'statut', 'Statut', 'liste', 'plein', 2, 22],
  ['module3', 'observations', 'Nb passages', 'Précisions ou notes (facultatif)', 'plein', 3, 100],
  ['module4', 'code_equipement', 'Réf. inventaire', S, 'demi', 1, 25],
  ['module4', 'date_controle', 'Dernier contrôle', 'date', 'demi', 1, 25],
  ['module4', 'designation_patrimoine', 'Tambour, instrument ou parure', S, 'plein', 1, 50],
  ['module4', 'famille_materiel', 'Catégorie', 'liste', 'plein', 2, 38],
  ['module4', 'responsable_garde', 'Gardien désigné', S, 'demi', 2, 50],
  ['module4', 'quantite_stock', 'Quantité', 'Ex. 1', 'demi', 2, 12],
  ['module4', 'valeur_estimee', 'Valeur du lot (FCFA)', 'Ex. 25 000', 'plein', 3, 50],
  ['module4', 'statut', 'Statut', 'liste', 'plein', 3, 50],
  ['module4', 'observations', 'État des peaux', 'Précisions ou notes (facultatif)', 'plein', 4, 100],
  ['module5', 'code_operation', 'N° reçu / bordereau', S, 'plein', 1, 20],
  ['module5', 'date_reglement', 'Date opération', 'date', 'plein', 1, 20],
  ['module5', 'tiers_concerne', 'Famille cliente', S, 'plein', 1, 30],
  ['module5', 'nature_mouvement', 'Nature financière', 'liste', 'plein', 1, 30],
  ['module5', 'canal_paiement', 'Mode règlement', 'liste', 'plein', 2, 43],
  ['module5', 'montant_attendu', 'Montant convenu (FCFA)', 'Ex. 25 000', 'plein', 2, 29],
  ['module5', 'montant_verse', 'Somme encaissée/versée (FCFA)', 'Ex. 25 000', 'plein', 2, 28],
  ['module5', 'reste_a_payer', 'Reste à régler (FCFA)', 'lecture', 'plein', 3, 50],
  ['module5', 'statut', 'Statut', 'liste', 'plein', 3, 50],
  ['module5', 'observations', 'Part retenue caisse troupe & émargements', 'Précisions ou notes (facultatif)', 'plein', 4, 100],
];

function place(moduleId: string, cle: string) {
  const module = CATALOGUE.find((m) => m.id === moduleId)!;
  const index = module.champs.findIndex((c) => c.cle === cle);
  const telephone = dispositionTelephone(module.champs, 'FCFA', 360)[index];
  const lignes = dispositionLarge(module.champs);
  const ligne = lignes.findIndex((l) => l.some((c) => c.champ.cle === cle));
  const part = lignes[ligne].find((c) => c.champ.cle === cle)!.pourcentage;
  return { champ: module.champs[index], telephone, ligne: ligne + 1, part };
}

describe('the five modules, field by field', () => {
  it('covers every field of the catalogue', () => {
    expect(TABLE.length).toBe(CATALOGUE.reduce((n, m) => n + m.champs.length, 0));
  });

  it.each(TABLE)('%s %s', (moduleId, cle, libelle, placeholder, telephone, ligne, part) => {
    const p = place(moduleId, cle);
    expect(libelleOptimise(p.champ, 'FCFA')).toBe(libelle);
    if (placeholder === S) {
      expect(placeholderChamp(p.champ)).toBe(`Saisir ${libelleOptimiseSansDevise(p.champ).toLowerCase()}`);
    } else if (!['liste', 'date', 'lecture'].includes(placeholder)) {
      expect(placeholderChamp(p.champ)).toBe(placeholder);
    }
    expect([p.telephone, p.ligne, p.part]).toEqual([telephone, ligne, part]);
  });

  it('fills each wide line to 100 %', () => {
    for (const module of CATALOGUE) {
      for (const ligne of dispositionLarge(module.champs)) {
        expect(ligne.reduce((t, c) => t + c.pourcentage, 0)).toBe(100);
      }
    }
  });
});

describe('hints and tooltips', () => {
  const champ = (cle: string, moduleId: string) =>
    CATALOGUE.find((m) => m.id === moduleId)!.champs.find((c) => c.cle === cle)!;
  it.each([
    ['artistes_presents', 'module2', 'Renseigner : effectif présent'],
    ['nom_artiste', 'module1', "Renseigner : nom & prénom de l'artiste"],
    ['role_artistique', 'module1', 'Choisir une option'],
    ['statut', 'module5', 'Choisir une option'],
    ['montant_attendu', 'module5', 'Chiffres uniquement (espaces auto)'],
    ['observations', 'module3', 'Notes facultatives'],
    ['date_sortie', 'module3', 'Renseigner : date cérémonie'],
  ])('%s of %s → %s', (cle, moduleId, aide) => {
    expect(aideChamp(champ(cle, moduleId), 'FCFA')).toBe(aide);
  });

  it('joins the full label and the hint in the tooltip', () => {
    expect(infobulleChamp(champ('observations', 'module3'), 'FCFA')).toBe(
      'Nombre de passages, transport bus & restauration troupe — Notes facultatives',
    );
  });

  const libre = (libelle: string, type: DefinitionChamp['type'] = 'texte', cle = 'x'): DefinitionChamp => ({
    cle,
    libelle,
    type,
    obligatoire: false,
    court: false,
  });
  it.each([
    [libre('Poids (en kilogrammes)'), 'En kilogrammes'],
    [libre('Prix (FCFA)', 'montant'), 'Chiffres uniquement (espaces auto)'],
    [libre('Code (auto)'), 'Renseigner : code (auto)'],
    [libre('Solde (EUR net)', 'calcule', 'solde'), 'Chiffres uniquement (espaces auto)'],
    [libre('Score', 'calcule', 'score'), 'Calcul automatique en temps réel'],
  ])('hint of %j', (c, aide) => {
    expect(aideChamp(c, 'FCFA')).toBe(aide);
  });
});

describe('label rules', () => {
  const libre = (libelle: string, type: DefinitionChamp['type'] = 'texte'): DefinitionChamp => ({
    cle: 'x',
    libelle,
    type,
    obligatoire: false,
    court: false,
  });
  it.each([
    ['Numéro de la facture', 'N° facture'],
    ["numéro d'ordre", 'N° ordre'],
    ['Numéro du dossier', 'N° dossier'],
    ['Numéro de reçu', 'N° reçu'],
    ['Numéro client', 'N° client'],
    ['Nombre de passages', 'Nb passages'],
    ['Quantité livrée', 'Qté livrée'],
    ['Quantité', 'Quantité'],
    ['Référence du lot', 'Réf. du lot'],
    ['Montant total perçu', 'Total perçu'],
    ['Mode de règlement', 'Mode règlement'],
    ['nom du responsable et', 'Nom du responsable'],
    ['Période au', 'Période'],
    ['Lieu / ', 'Lieu'],
    ['Prix (FCFA) unitaire de', 'Prix unitaire'],
    ['Responsable des achats, du stock et des livraisons', 'Responsable des achats'],
    ['Responsable des achats groupés et des livraisons', 'Responsable des achats groupés'],
    ['Court, trop court pour être coupé ici', 'Court, trop court pour être coupé ici'],
  ])('%j → %j', (libelle, attendu) => {
    expect(libelleOptimiseSansDevise(libre(libelle))).toBe(attendu);
  });

  it('gives amounts the organisation currency', () => {
    expect(libelleOptimise(libre('Prix (XOF)', 'montant'), 'CDF')).toBe('Prix (CDF)');
    expect(libelleOptimise(libre('Prix', 'texte'), 'CDF')).toBe('Prix');
  });
});
