import { describe, expect, it } from 'vitest';
import { CATALOGUE, moduleParId, type DefinitionModule } from '../catalogue';
import { STRUCTURE_DEFAUT } from '../settings';
import { messageExportGuide, messageImpressionGuide, optionsGuide, sectionModule } from './guide';

const LE_3_DECEMBRE = new Date(2026, 11, 3, 9, 0);

describe('optionsGuide', () => {
  const guide = optionsGuide(CATALOGUE, STRUCTURE_DEFAUT, undefined, LE_3_DECEMBRE);

  it('has eight sections: three framed general ones, then one per module in order', () => {
    expect(guide.sections?.map((s) => [s.titre, s.encadre])).toEqual([
      ['1. Travail 100 % hors ligne et données sur votre appareil', 'simple'],
      ['2. Mises à jour ponctuelles sans perte de données', 'simple'],
      ['3. Sauvegardes chiffrées et verrouillage par code PIN', 'simple'],
      ['Module : Danseurs, Musiciens & Troupe (Membre de la troupe)', undefined],
      ['Module : Répertoire Chorégraphique & Répétitions (Séance de répétition)', undefined],
      ['Module : Prestations, Mariages, Dots & Réceptions (Prestation réservée)', undefined],
      ['Module : Tambours, Instruments & Tenues de Raphia (Instrument ou lot de tenues)', undefined],
      ['Module : Cachets, Défraiements & Caisse Troupe (Opération de caisse)', undefined],
    ]);
  });

  it('is a portrait sheet of sections only, with its title, subtitle, reference and date', () => {
    expect(guide).toMatchObject({
      titre: "Guide d'utilisation hors ligne — OKAPIX Folkora Pro",
      sousTitre: 'Manuel pratique pas-à-pas · Version 2.1.0',
      reference: 'AIDE-FKR',
      dateDocument: '03/12/2026',
      orientation: 'portrait',
      entetes: [],
      signable: false,
    });
    expect(guide.pairesFiche ?? []).toEqual([]);
    expect(optionsGuide(CATALOGUE, STRUCTURE_DEFAUT, 'landscape').orientation).toBe('landscape');
  });

  it('names the application in the first section and keeps the update paragraph rule', () => {
    const [premiere, deuxieme] = guide.sections ?? [];
    expect(premiere.paragraphes[0]).toBe(
      'Toutes vos données dans OKAPIX Folkora Pro sont enregistrées directement sur votre téléphone ou votre ordinateur.',
    );
    expect(deuxieme.paragraphes[1]).toMatch(
      /^Avant chaque mise à jour, une sauvegarde locale automatique protège vos dossiers.*\.$/,
    );
  });

  it('describes module 5 with its document, its first six fields and the three points', () => {
    const section = guide.sections?.[7];
    expect(section?.paragraphes).toEqual([
      'Document officiel associé : Reçu de prestation et bordereau de répartition des défraiements de la troupe A4.',
      'Champs principaux : N° reçu / bordereau, Date opération, Famille cliente, Institution ou Équipe, Nature financière, Mode de règlement, Montant convenu.',
    ]);
    expect(section?.points).toEqual([
      'Appuyez sur « + » pour créer un nouvel enregistrement.',
      'Ouvrez une ligne pour consulter la fiche complète, partager sur WhatsApp, afficher « Aperçu & PDF A4 » ou « Imprimer ».',
      'Utilisez « Fiche vierge » en tête de liste pour imprimer un relevé papier de terrain.',
    ]);
  });

  it('names a module without document "Pièce A4"', () => {
    const sans = { ...(moduleParId('module1') as DefinitionModule), documents: [] };
    expect(sectionModule(sans).paragraphes[0]).toBe('Document officiel associé : Pièce A4.');
  });
});

describe('guide outcome texts', () => {
  it.each([
    [{ ok: true, message: 'Fichier enregistré : /docs/Guide-Aide-fkr.pdf' }, 'Fichier enregistré : /docs/Guide-Aide-fkr.pdf', 'Fichier enregistré : /docs/Guide-Aide-fkr.pdf'],
    [{ ok: true }, 'Guide PDF enregistré.', 'Impression prête.'],
    [{ ok: true, message: ' ' }, 'Guide PDF enregistré.', 'Impression prête.'],
    [{ ok: false }, "Échec de l'export PDF.", 'Impression impossible.'],
    [null, "Échec de l'export PDF.", 'Impression impossible.'],
  ])('%j → %j / %j', (resultat, exportAttendu, impressionAttendue) => {
    expect(messageExportGuide(resultat)).toBe(exportAttendu);
    expect(messageImpressionGuide(resultat)).toBe(impressionAttendue);
  });
});
