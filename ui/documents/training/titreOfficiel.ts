// Certificates and diplomas: the publisher's A4 page as a PDF definition and as a printable
// HTML page with the same content.
import type { Content, TDocumentDefinitions } from 'pdfmake/interfaces';
import { EDITEUR } from '../../engine/catalogue';
import { echapperHtml } from '../html';
import type { Orientation } from '../layout';
import { estImageDataUrl } from '../options';
import { PALETTE } from '../palette';
import { corpsTitre, lignesTitre, titreOfficiel, type DonneesTitre } from './documentsFormation';

const { bleu: BLEU, or: OR, texte: TEXTE, secondaire: SECONDAIRE, mentions: MENTIONS, gris: GRIS } =
  PALETTE;
const TRAIT_TABLEAU = PALETTE.traitInterieur;
const FOND_LIBELLE = PALETTE.fondClair;

/** Usable width in points between the 36-point side margins. */
export const LARGEUR_TITRE: Readonly<Record<Orientation, number>> = { portrait: 523, landscape: 770 };

const vide: Content = { text: '' };

function entetePdf(d: DonneesTitre, largeur: number): Content {
  const cote = (largeur - 130) / 2;
  return {
    columns: [
      {
        width: cote,
        stack: [
          { text: EDITEUR.mot, bold: true, fontSize: 16, color: BLEU },
          { text: EDITEUR.slogan, italics: true, fontSize: 8.5, color: SECONDAIRE, margin: [0, 2, 0, 2] },
          { text: `WhatsApp officiel : ${EDITEUR.telephoneSupport}`, fontSize: 8.5, color: MENTIONS },
        ],
      },
      { width: 130, image: EDITEUR.logo, fit: [120, 60], alignment: 'center' },
      {
        width: cote,
        alignment: 'right',
        stack: [
          { text: `Réf. : ${d.reference}`, bold: true, fontSize: 9, margin: [0, 0, 0, 2] },
          { text: `Réussite : ${d.dateReussite}`, fontSize: 8.5, color: MENTIONS },
          { text: `Délivré le : ${d.dateDelivrance}`, fontSize: 8.5, color: MENTIONS },
        ],
      },
    ],
    columnGap: 0,
    margin: [0, 0, 0, 12],
  };
}

function signaturePdf(d: DonneesTitre): Content {
  return {
    columns: [
      vide,
      {
        width: 270,
        alignment: 'center',
        unbreakable: true,
        stack: [
          { text: `Fait à Brazzaville, le ${d.dateDelivrance}`, fontSize: 9, color: SECONDAIRE },
          { text: `POUR ${EDITEUR.mot}`, bold: true, fontSize: 8.5, color: BLEU, margin: [0, 4, 0, 0] },
          { text: EDITEUR.titreSignataire, bold: true, fontSize: 12, margin: [0, 2, 0, 4] },
          {
            columns: [
              vide,
              { width: 118, image: EDITEUR.signature, fit: [118, 76], alignment: 'center' },
              { width: 94, image: EDITEUR.cachet, fit: [94, 94], alignment: 'center' },
              vide,
            ],
            columnGap: 10,
          },
          {
            canvas: [{ type: 'line', x1: 35, y1: 0.6, x2: 235, y2: 0.6, lineWidth: 1.2, lineColor: OR }],
            margin: [0, 4, 0, 4],
          },
          { text: EDITEUR.nomSignataire, bold: true, fontSize: 11.5, color: BLEU },
        ],
      },
    ],
    margin: [0, 18, 0, 0],
  };
}

/** The certificate or diploma as a one-page PDF definition. */
export function documentTitreOfficiel(d: DonneesTitre, orientation: Orientation): TDocumentDefinitions {
  const o: Orientation = orientation === 'landscape' ? 'landscape' : 'portrait';
  const W = LARGEUR_TITRE[o];
  const bleu = Math.round(0.74 * W);
  const contenu: Content[] = [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: bleu, h: 8, color: BLEU },
        { type: 'rect', x: bleu, y: 0, w: W - bleu, h: 8, color: OR },
      ],
      margin: [0, 0, 0, 14],
    },
    entetePdf(d, W),
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0.9, x2: W, y2: 0.9, lineWidth: 1.8, lineColor: BLEU },
        { type: 'line', x1: 0, y1: 3.9, x2: W, y2: 3.9, lineWidth: 0.9, lineColor: OR },
      ],
      margin: [0, 0, 0, 20],
    },
    { text: titreOfficiel(d.typeTitre), alignment: 'center', bold: true, fontSize: 17, color: BLEU },
    { text: 'Décerné à', alignment: 'center', fontSize: 11, color: GRIS, margin: [0, 12, 0, 4] },
    { text: d.apprenant, alignment: 'center', bold: true, fontSize: 20 },
    {
      text: corpsTitre(d, true),
      alignment: 'center',
      fontSize: 11.5,
      lineHeight: 1.5,
      margin: [20, 10, 20, 16],
    },
    {
      table: {
        widths: ['*', '*'],
        body: lignesTitre(d).map(([libelle, valeur]) => [
          { text: libelle, bold: true, fillColor: FOND_LIBELLE },
          { text: valeur },
        ]),
      },
      layout: {
        hLineWidth: () => 0.75,
        vLineWidth: () => 0.75,
        hLineColor: () => TRAIT_TABLEAU,
        vLineColor: () => TRAIT_TABLEAU,
        paddingLeft: () => 8,
        paddingRight: () => 8,
        paddingTop: () => 6,
        paddingBottom: () => 6,
      },
    },
    signaturePdf(d),
  ];
  return {
    pageSize: 'A4',
    pageOrientation: o,
    pageMargins: [36, 32, 36, 40],
    info: { title: titreOfficiel(d.typeTitre), author: EDITEUR.mot },
    defaultStyle: { font: 'Roboto', fontSize: 10, color: TEXTE },
    content: contenu,
    footer: (page: number, pages: number): Content => ({
      columns: [
        { text: `${EDITEUR.mot} — ${EDITEUR.slogan} · ${EDITEUR.telephoneSupport}`, width: '*' },
        { text: `Réf. ${d.reference} · Page ${page} sur ${pages}`, width: 'auto', alignment: 'right' },
      ],
      columnGap: 12,
      fontSize: 7.5,
      color: GRIS,
      margin: [36, 14, 36, 0],
    }),
  };
}

const image = (url: string, classe: string, alt: string): string =>
  estImageDataUrl(url) ? `<img class="${classe}" src="${echapperHtml(url)}" alt="${echapperHtml(alt)}">` : '';

/** The printed page: the same content on an A4 page in the chosen orientation. */
export function htmlTitreOfficiel(d: DonneesTitre, orientation: Orientation): string {
  const paysage = orientation === 'landscape';
  const e = echapperHtml;
  const lignes = lignesTitre(d)
    .map(([l, v]) => `<tr><th>${e(l)}</th><td>${e(v)}</td></tr>`)
    .join('');
  return `<!DOCTYPE html>
<html lang="fr"><head><meta charset="utf-8"><title>${e(titreOfficiel(d.typeTitre))}</title>
<style>
@page { size: A4 ${paysage ? 'landscape' : 'portrait'}; margin: 12mm; }
* { box-sizing: border-box; }
html, body { margin: 0; background: #FFFFFF; }
body { font-family: Inter, Arial, sans-serif; color: ${TEXTE}; font-size: 12px;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.bande { height: 6px; background: linear-gradient(90deg, ${BLEU} 0 74%, ${OR} 74% 100%); margin-bottom: 12px; }
.entete { display: grid; grid-template-columns: 1fr auto 1fr; gap: 14px; align-items: start;
  padding-bottom: 10px; border-bottom: 2px solid ${BLEU}; box-shadow: 0 3px 0 -2px ${OR}; margin-bottom: 18px; }
.mot { font-weight: 800; font-size: 17px; color: ${BLEU}; }
.slogan { font-style: italic; font-size: 10.5px; color: ${SECONDAIRE}; }
.tel { font-size: 10.5px; color: ${MENTIONS}; }
.logo { height: 52px; display: block; }
.mentions { text-align: right; font-size: 11px; color: ${MENTIONS}; line-height: 1.4; }
.mentions strong { color: ${TEXTE}; }
h1 { text-align: center; font-size: 20px; color: ${BLEU}; margin: 0 0 12px; }
.decerne { text-align: center; font-size: 13px; color: ${GRIS}; }
.apprenant { text-align: center; font-size: 24px; font-weight: 800; margin: 4px 0 10px; }
.corps { text-align: center; font-size: 14px; line-height: 1.5; margin: 0 24px 16px; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; margin-bottom: 16px; }
th, td { border: 0.75pt solid ${TRAIT_TABLEAU}; padding: 6px 10px; text-align: left; font-size: 12px; }
th { background: ${FOND_LIBELLE}; font-weight: 700; }
.signature { width: 300px; margin-left: auto; border: 1px solid #CBD5E1; border-radius: 8px; padding: 10px 14px;
  text-align: center; break-inside: avoid; }
.signature .lieu { font-size: 11px; color: ${SECONDAIRE}; }
.signature .pour { font-weight: 800; font-size: 11px; color: ${BLEU}; margin-top: 4px; }
.signature .fonction { font-weight: 800; font-size: 14px; }
.signature .visuels { display: flex; justify-content: center; align-items: center; gap: 10px; margin: 6px 0; }
.signature .sig { height: 68px; max-width: 140px; object-fit: contain; }
.signature .cachet { width: 82px; height: 82px; object-fit: contain; }
.signature .trait { height: 0; border-top: 1.5px solid ${OR}; width: 80%; margin: 4px auto 6px; }
.signature .nom { font-weight: 800; color: ${BLEU}; font-size: 13px; }
.pied { display: flex; justify-content: space-between; gap: 12px; margin-top: 18px; padding-top: 6px;
  border-top: 1px solid #CBD5E1; font-size: 10px; color: ${GRIS}; }
</style></head>
<body>
<div class="bande"></div>
<div class="entete"><div><div class="mot">${e(EDITEUR.mot)}</div><div class="slogan">${e(EDITEUR.slogan)}</div><div class="tel">WhatsApp officiel : ${e(EDITEUR.telephoneSupport)}</div></div>
<div>${image(EDITEUR.logo, 'logo', `Logo ${EDITEUR.mot}`)}</div>
<div class="mentions"><div><strong>Réf. : ${e(d.reference)}</strong></div><div>Réussite : ${e(d.dateReussite)}</div><div>Délivré le : ${e(d.dateDelivrance)}</div></div></div>
<h1>${e(titreOfficiel(d.typeTitre))}</h1>
<div class="decerne">Décerné à</div>
<div class="apprenant">${e(d.apprenant)}</div>
<div class="corps">${e(corpsTitre(d, false))}</div>
<table>${lignes}</table>
<div class="signature"><div class="lieu">Fait à Brazzaville, le ${e(d.dateDelivrance)}</div><div class="pour">POUR ${e(EDITEUR.mot)}</div><div class="fonction">${e(EDITEUR.titreSignataire)}</div>
<div class="visuels">${image(EDITEUR.signature, 'sig', 'Signature')}${image(EDITEUR.cachet, 'cachet', 'Cachet')}</div><div class="trait"></div><div class="nom">${e(EDITEUR.nomSignataire)}</div></div>
<div class="pied"><span>${e(`${EDITEUR.mot} — ${EDITEUR.slogan} · ${EDITEUR.telephoneSupport}`)}</span><span>Réf. ${e(d.reference)} · Page 1 sur 1</span></div>
</body></html>`;
}
