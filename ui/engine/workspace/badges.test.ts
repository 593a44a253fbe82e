import { describe, expect, it } from 'vitest';
import { couleurBadge, libelleCourtStatut } from './badges';

describe('statuses of the five modules', () => {
  it.each([
    ['Titulaire défrayé', 'neutre', 'Titulaire'],
    ['Bénévole actif', 'vert', 'Actif'],
    ['Apprenti en formation', 'neutre', 'Apprenti'],
    ['En congé', 'neutre', 'En congé'],
    ['Tableau prêt', 'neutre', 'Tableau prêt'],
    ['Séance tenue', 'neutre', 'Séance tenue'],
    ['À retravailler', 'neutre', 'À retravailler'],
    ['Programmée', 'neutre', 'Programmée'],
    ['Prestation assurée', 'neutre', 'Prestation'],
    ['Acompte versé (Confirmé)', 'vert', 'Versé'],
    ['Option bloquée', 'neutre', 'Option'],
    ['Devis remis', 'neutre', 'Devis remis'],
    ['Prêt pour sortie', 'neutre', 'Prêt'],
    ['En séchage / Nettoyage', 'neutre', 'En séchage / Nettoyage'],
    ['Peau à retendre / Réparer', 'orange', 'Peau'],
    ['En commande artisan', 'neutre', 'En commande artisan'],
    ['Soldé', 'neutre', 'Versé'],
    ['Acompte encaissé', 'neutre', 'Versé'],
    ['Défraiements émargés', 'neutre', 'Défraiements'],
    ['En attente solde', 'orange', 'Versé'],
  ])('%s → %s, %s', (statut, couleur, court) => {
    expect(couleurBadge(statut)).toBe(couleur);
    expect(libelleCourtStatut(statut)).toBe(court);
  });
});

describe('other statuses', () => {
  it.each([
    ['Payé', 'vert'],
    // "impayée" holds "pay": the green rule is tried first and wins.
    ['Facture impayée', 'vert'],
    ['Suspendu', 'rouge'],
    ['Annulée', 'rouge'],
    ['Rejeté', 'rouge'],
    ['Archivé', 'gris'],
    ['Clôturé', 'gris'],
    ['Stock bas', 'orange'],
    ['En réparation', 'orange'],
  ])('colour of %s', (statut, couleur) => {
    expect(couleurBadge(statut)).toBe(couleur);
  });

  it.each([
    ['Non conforme', 'Conforme'],
    ['En regle', 'Conforme'],
    ['Immobilisé au garage', 'Réparation'],
    ['Signalé', 'Déclaré'],
    ['Contribution versée', 'Versée'],
    ['Résolu', 'Clos'],
    ['En exploitation', 'Actif'],
    ['À prévoir', 'En attente'],
    ['Suivi médical', 'En cours'],
    ['Arriéré', 'Retard'],
    ['Résilié', 'Annulé'],
    ['Réglé', 'Payé'],
    ['Approuvé', 'Validé'],
    ['Mis en service', 'Actif'],
    ['Hs-série/temporaire', 'Hs-série/temporaire'],
    ['Déménagement-long', 'Déménagement'],
    ['Ab très long statut', 'Ab très long statut'],
  ])('phone label of %s → %s', (statut, attendu) => {
    expect(libelleCourtStatut(statut)).toBe(attendu);
  });
});
