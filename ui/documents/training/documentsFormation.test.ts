import { describe, expect, it } from 'vitest';
import { APPLICATION, CATALOGUE } from '../../engine/catalogue';
import { STRUCTURE } from '../fixtures.test-utils';
import {
  corpsTitre,
  corpsTitreEcran,
  documentEvaluation,
  donneesCertificat,
  donneesDiplome,
  messageExportTitre,
  messageImpressionEvaluation,
  nomFichierEvaluation,
  nomFichierTitre,
} from './documentsFormation';
import { htmlTitreOfficiel } from './titreOfficiel';

const module1 = CATALOGUE[0];
const maintenant = new Date(2026, 2, 5, 9, 30, 0, 0);

describe('subject and answer key', () => {
  it('the subject: instructions, then five questions with empty boxes', () => {
    const o = documentEvaluation('sujet', module1, 'portrait', { apprenant: 'Awa', structure: STRUCTURE, maintenant });
    expect(o).toMatchObject({
      titre: `Sujet d'évaluation officielle — ${module1.nom}`,
      sousTitre: `${APPLICATION.nom} · Formation hors ligne certifiante`,
      reference: 'SUJ-FKR-MODULE1',
      dateDocument: '05/03/2026',
      signable: false,
      orientation: 'portrait',
    });
    expect(o.sections?.[0]).toEqual({
      titre: "Consignes de l'évaluation (/20)",
      paragraphes: [
        `Apprenant : Awa · Module : ${module1.nom} (${module1.objetCentral}).`,
        'Cochez une seule réponse par question (5 questions × 4 points = 20 points, seuil de réussite : 14/20).',
      ],
      encadre: 'simple',
    });
    expect(o.sections).toHaveLength(6);
    expect(o.sections?.[1].titre).toBe(`Question 1/5 — Quel objet métier principal gère le module « ${module1.nom} » ?`);
    expect(o.sections?.[1].points).toEqual([
      `[ ] ${module1.objetCentral}`,
      '[ ] Un compte cloud distant',
      "[ ] Un réglage d'imprimante système",
    ]);
    expect(o.sections?.[1].encadre).toBeUndefined();
  });

  it.each([
    [16, '16'],
    [undefined, '14'],
  ])('the answer key with a best mark of %s shows %s/20 and marks the right option', (note, attendu) => {
    const o = documentEvaluation('corrige', module1, 'landscape', { apprenant: 'Awa', note, structure: STRUCTURE, maintenant });
    expect(o.titre).toBe(`Corrigé officiel d'évaluation — ${module1.nom}`);
    expect(o.reference).toBe('CORR-FKR-MODULE1');
    expect(o.sections?.[0].paragraphes[1]).toBe(
      `Note validée : ${attendu}/20 (seuil officiel : 14/20 — 4 points par bonne réponse).`,
    );
    const q2 = o.sections?.[2];
    expect(q2?.encadre).toBe('juridique');
    expect(q2?.paragraphes[0]).toMatch(/^Bonne réponse : /);
    expect(q2?.points?.filter((p) => p.startsWith('[X] '))).toHaveLength(1);
    expect(q2?.points?.[1].startsWith('[X] ')).toBe(true);
  });

  it('file names and default messages', () => {
    expect(nomFichierEvaluation('sujet', 'module1')).toBe('sujet-module1-fkr.pdf');
    expect(nomFichierEvaluation('corrige', 'module3')).toBe('corrige-module3-fkr.pdf');
    expect(messageImpressionEvaluation({ ok: true })).toBe('Impression prête.');
    expect(messageExportTitre({ ok: true, message: '' }, true)).toBe('Titre PDF ouvert.');
    expect(messageExportTitre({ ok: true }, false)).toBe('Titre PDF enregistré.');
    expect(messageExportTitre({ ok: false, message: 'Disque plein' }, false)).toBe('Disque plein');
  });
});

describe('certificate and diploma data', () => {
  it('a certificate from the stored result, with defaults for missing parts', () => {
    const stocke = { note: 20, dateReussite: '01/02/2026', dateDelivrance: '01/02/2026', reference: 'CERT-FKR-MODULE1-1744' };
    const c = donneesCertificat('Awa', module1, stocke, maintenant);
    expect(c).toEqual({
      typeTitre: 'certificat',
      apprenant: 'Awa',
      moduleNom: module1.nom,
      note: 20,
      dateReussite: '01/02/2026',
      dateDelivrance: '01/02/2026',
      reference: 'CERT-FKR-MODULE1-1744',
    });
    expect(nomFichierTitre(c)).toBe('Certificat-OKAPIX-CERT-FKR-MODULE1-1744.pdf');
    expect(donneesCertificat('Awa', module1, {}, maintenant)).toMatchObject({
      note: 16,
      dateReussite: '05/03/2026',
      reference: 'CERT-FKR-MODULE1',
    });
    expect(corpsTitre(c, true)).toBe(
      `OKAPIX certifie que Awa a réussi avec succès le module « ${module1.nom} » de la formation officielle à l'utilisation de ${APPLICATION.nom}, avec la note vérifiée de 20/20 (seuil requis : 14/20).`,
    );
    expect(corpsTitre(c, false)).not.toContain('seuil requis');
    expect(corpsTitreEcran(c)).toBe(
      `OKAPIX certifie que Awa a réussi le module « ${module1.nom} » de ${APPLICATION.nom} avec la note vérifiée de 20/20.`,
    );
  });

  it('the diploma: a new reference at each opening, both dates today', () => {
    const d = donneesDiplome('Awa', new Date(maintenant.getTime() + 1234));
    expect(d.reference).toBe(`DIPL-FKR-${String(maintenant.getTime() + 1234).slice(-4)}`);
    expect([d.dateReussite, d.dateDelivrance]).toEqual(['05/03/2026', '05/03/2026']);
    expect(nomFichierTitre(d)).toBe(`Diplome-OKAPIX-${d.reference}.pdf`);
    expect(corpsTitre(d, true)).toContain(`(v${APPLICATION.version}).`);
  });

  it('the printed page escapes the learner and carries the texts without the threshold', () => {
    const c = donneesCertificat('Awa <b>&</b>', module1, { note: 16 }, maintenant);
    const html = htmlTitreOfficiel(c, 'landscape');
    expect(html).toContain('Awa &lt;b&gt;&amp;&lt;/b&gt;');
    expect(html).not.toContain('<b>&</b>');
    expect(html).toContain('size: A4 landscape');
    expect(html).toContain('CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE');
    expect(html).not.toContain('seuil requis');
    expect(html).toContain('Fait à Brazzaville, le 05/03/2026');
  });
});
