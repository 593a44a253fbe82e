import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { codewordsDonnees, correctionReedSolomon, genererQrSvg } from './qr';

const PREFIXE = 'data:image/svg+xml;charset=utf-8,';
// Byte capacity of level L, versions 1 to 8 (ISO/IEC 18004 data codewords less mode and count).
const CAPACITES = [17, 32, 53, 78, 106, 134, 154, 192];

const octets = (texte: string) => new TextEncoder().encode(texte);

/** The start of a text followed by dots up to exactly n UTF-8 bytes. */
function remplir(debut: string, n: number): string {
  const texte = debut + '.'.repeat(n - octets(debut).length);
  if (octets(texte).length !== n) throw new Error(`« ${debut} » dépasse ${n} octets`);
  return texte;
}

interface Lecture {
  svg: string;
  taillePx: number;
  /** View-box side: symbol plus a quiet zone of 4 modules on each side. */
  cote: number;
  taille: number;
  version: number;
  /** Dark squares of the whole view box, quiet zone included, [row][column]. */
  image: boolean[][];
  /** Symbol module, without the quiet zone offset. */
  module: (ligne: number, colonne: number) => boolean;
}

const FORME_SVG =
  /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)"><rect width="100%" height="100%" fill="#FFFFFF"\/><path fill="#111318" d="((?:M\d+,\d+h1v1h-1z)*)"\/><\/svg>$/;

/** Reads a generated data URL back, checking its exact form on the way. */
function lire(url: string): Lecture {
  expect(url.startsWith(PREFIXE)).toBe(true);
  const encode = url.slice(PREFIXE.length);
  expect(encode).toMatch(/^[A-Za-z0-9\-_.!~*'()%]*$/);
  const svg = decodeURIComponent(encode);
  expect(encodeURIComponent(svg)).toBe(encode);
  const forme = FORME_SVG.exec(svg);
  if (!forme) throw new Error(`SVG hors format : ${svg.slice(0, 200)}`);
  const [, largeur, hauteur, vbL, vbH, chemin] = forme;
  expect(hauteur).toBe(largeur);
  expect(vbH).toBe(vbL);
  const cote = Number(vbL);
  const taille = cote - 8;
  const image = Array.from({ length: cote }, () => new Array<boolean>(cote).fill(false));
  let precedent = -1;
  for (const [, x, y] of chemin.matchAll(/M(\d+),(\d+)h1v1h-1z/g)) {
    const colonne = Number(x);
    const ligne = Number(y);
    // Inside the symbol, never in the quiet zone, in row order and left to right, each once.
    expect(colonne >= 4 && colonne < 4 + taille && ligne >= 4 && ligne < 4 + taille).toBe(true);
    const rang = ligne * cote + colonne;
    expect(rang).toBeGreaterThan(precedent);
    precedent = rang;
    image[ligne][colonne] = true;
  }
  return {
    svg,
    taillePx: Number(largeur),
    cote,
    taille,
    version: (taille - 17) / 4,
    image,
    module: (ligne, colonne) => image[ligne + 4][colonne + 4],
  };
}

const dossier = mkdtempSync(join(tmpdir(), 'okapix-qr-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));
let compteurImages = 0;

/** Binary PGM of the view box, 4 pixels per module, black on white. */
function ecrirePgm(lecture: Lecture): string {
  const echelle = 4;
  const cote = lecture.cote * echelle;
  const pixels = Buffer.alloc(cote * cote, 255);
  for (let y = 0; y < cote; y++) {
    for (let x = 0; x < cote; x++) {
      if (lecture.image[Math.floor(y / echelle)][Math.floor(x / echelle)]) pixels[y * cote + x] = 0;
    }
  }
  const chemin = join(dossier, `qr-${compteurImages++}.pgm`);
  writeFileSync(chemin, Buffer.concat([Buffer.from(`P5 ${cote} ${cote} 255\n`), pixels]));
  return chemin;
}

/** Bytes that zbar reads from the rasterised symbol, with no charset guessing. */
function decoderAvecZbar(lecture: Lecture): Buffer {
  const image = ecrirePgm(lecture);
  try {
    return execFileSync('zbarimg', ['--raw', '-q', '-Sbinary', '--nodbus', image], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  } catch (erreur) {
    if ((erreur as NodeJS.ErrnoException).code === 'ENOENT') {
      throw new Error(
        'zbarimg introuvable : installer le paquet Debian zbar-tools (scripts/setup.sh).',
        {
          cause: erreur,
        },
      );
    }
    throw new Error(`zbarimg n'a pas lu le symbole : ${String(erreur)}`, { cause: erreur });
  }
}

describe('version choice', () => {
  const cas = CAPACITES.flatMap((capacite, i) => {
    const version = i + 1;
    const lignes = [{ nom: `${capacite} bytes`, texte: 'a'.repeat(capacite), version }];
    if (version < 8)
      lignes.push({
        nom: `${capacite + 1} bytes`,
        texte: 'a'.repeat(capacite + 1),
        version: version + 1,
      });
    return lignes;
  });
  cas.push(
    { nom: '17 bytes of accented text', texte: 'é'.repeat(8) + 'a', version: 1 },
    { nom: '9 accented letters are 18 bytes', texte: 'é'.repeat(9), version: 2 },
    { nom: '33 bytes', texte: 'a'.repeat(33), version: 3 },
    { nom: 'over 192 bytes', texte: 'a'.repeat(500), version: 8 },
  );

  it.each(cas)('$nom gives version $version', ({ texte, version }) => {
    const lecture = lire(genererQrSvg(texte));
    expect(lecture.taille).toBe(17 + 4 * version);
    expect(lecture.cote).toBe(17 + 4 * version + 8);
  });

  it('draws a 33 to 53 byte text as a 29 × 29 symbol in a 37 × 37 view box', () => {
    for (const n of [33, 53]) {
      const lecture = lire(genererQrSvg('b'.repeat(n)));
      expect([lecture.taille, lecture.cote]).toEqual([29, 37]);
      expect(lecture.svg).toContain('viewBox="0 0 37 37"');
    }
  });
});

describe('SVG document', () => {
  it.each([
    { taillePx: undefined, attendu: 220 },
    { taillePx: 200, attendu: 200 },
    { taillePx: 176, attendu: 176 },
  ])('is $attendu px wide and high for size $taillePx', ({ taillePx, attendu }) => {
    const url = taillePx === undefined ? genererQrSvg('Awa') : genererQrSvg('Awa', taillePx);
    const lecture = lire(url);
    expect(lecture.taillePx).toBe(attendu);
    expect(lecture.svg).toContain(`width="${attendu}" height="${attendu}" viewBox="0 0 29 29"`);
  });

  it('changes only the pixel size, not the symbol, with taillePx', () => {
    const a = lire(genererQrSvg('Répétition', 200)).svg.replace(/ width="\d+" height="\d+"/, '');
    const b = lire(genererQrSvg('Répétition')).svg.replace(/ width="\d+" height="\d+"/, '');
    expect(a).toBe(b);
  });

  it('percent-encodes every character outside the unreserved set', () => {
    const url = genererQrSvg('x');
    expect(url).toContain('%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22');
    expect(url).toContain('fill%3D%22%23111318%22');
    expect(url.slice(PREFIXE.length)).not.toMatch(/[<>"# ,=/:]/);
  });

  it('is the same symbol every time for the same text', () => {
    const lien = 'http://192.168.1.20:47820/rejoindre-equipe?invite=004821';
    expect(genererQrSvg(lien)).toBe(genererQrSvg(lien));
  });
});

describe('decoding with an independent reader', () => {
  const lienRejoindre = 'http://192.168.1.20:47820/#/rejoindre?code=123456&id=awa.diallo';
  const lienInvitation = 'http://192.168.1.20:47820/rejoindre-equipe?invite=004821';
  const cas = [
    { nom: '1 byte', texte: 'A', version: 1 },
    { nom: '17 bytes, accented', texte: remplir('Équipe Ngoma', 17), version: 1 },
    { nom: '18 bytes, accented', texte: remplir('Équipe Ngoma', 18), version: 2 },
    { nom: '32 bytes', texte: remplir('Tambour djembé n°', 32), version: 2 },
    {
      nom: '53 bytes, accented',
      texte: remplir('Répétition générale — tambours et raphia', 53),
      version: 3,
    },
    { nom: 'the joining link (63 bytes)', texte: lienRejoindre, version: 4 },
    { nom: 'the invitation link', texte: lienInvitation, version: 4 },
    { nom: '78 bytes', texte: remplir('Contrat de prestation : mariage à Ségou', 78), version: 4 },
    {
      nom: '106 bytes, accented',
      texte: remplir('Caisse : partage des cachets, dépenses et reçus', 106),
      version: 5,
    },
    {
      nom: '134 bytes (two blocks)',
      texte: remplir('Costumes en raphia, masques et grelots', 134),
      version: 6,
    },
    {
      nom: '154 bytes, with a 4-byte character',
      texte: remplir('Danse des masques 🥁 à Ségou, cérémonie de dot', 154),
      version: 7,
    },
    { nom: '192 bytes, all accented', texte: 'é'.repeat(96), version: 8 },
  ];

  it.each(cas)('$nom reads back exactly (version $version)', ({ texte, version }) => {
    const lecture = lire(genererQrSvg(texte, 200));
    expect(lecture.version).toBe(version);
    expect(decoderAvecZbar(lecture).equals(Buffer.from(octets(texte)))).toBe(true);
  });

  it('keeps only the first 192 bytes of a longer text', () => {
    const texte = Array.from({ length: 25 }, (_, i) => `mot${i}`)
      .join('-')
      .repeat(2);
    expect(octets(texte).length).toBeGreaterThan(192);
    const lecture = lire(genererQrSvg(texte));
    expect(lecture.version).toBe(8);
    expect(decoderAvecZbar(lecture).toString('latin1')).toBe(texte.slice(0, 192));
  });
});

// Carry-less product modulo 0x11D, written apart from the encoder's log/exp tables.
function produitGf(a: number, b: number): number {
  let r = 0;
  for (; b > 0; b >>= 1, a <<= 1) {
    if (a & 0x100) a ^= 0x11d;
    if (b & 1) r ^= a;
  }
  return r;
}

describe('Reed–Solomon', () => {
  it('matches the published 1-M example for "HELLO WORLD"', () => {
    const donnees = [32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17];
    expect(correctionReedSolomon(donnees, 10)).toEqual([
      196, 35, 39, 119, 235, 215, 231, 226, 93, 23,
    ]);
  });

  it.each([7, 10, 15, 18, 20, 24, 26])('gives codewords that vanish at α^0 … α^%i', (n) => {
    const bloc = Array.from({ length: 97 }, (_, i) => (i * 37 + 11) & 0xff);
    const mot = [...bloc, ...correctionReedSolomon(bloc, n)];
    let alpha = 1;
    for (let i = 0; i < n; i++) {
      let valeur = 0;
      for (const c of mot) valeur = produitGf(valeur, alpha) ^ c;
      expect(valeur).toBe(0);
      alpha = produitGf(alpha, 2);
    }
  });
});

describe('data codewords', () => {
  it.each([
    {
      nom: 'one byte: mode, count, byte, terminator, then 236 and 17 alternately',
      texte: 'A',
      version: 1,
      attendu: [
        0x40, 0x14, 0x10, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11,
        0xec, 0x11, 0xec, 0x11,
      ],
    },
    {
      nom: 'a full version 1: four terminator bits close the last byte, no pad',
      texte: 'a'.repeat(17),
      version: 1,
      attendu: [0x41, 0x16, ...new Array<number>(16).fill(0x16), 0x10],
    },
  ])('$nom', ({ texte, version, attendu }) => {
    expect(codewordsDonnees(octets(texte), version)).toEqual(attendu);
  });

  it('fills every version to its data codeword count', () => {
    const donnees = [19, 34, 55, 80, 108, 136, 156, 194];
    donnees.forEach((n, i) => expect(codewordsDonnees(octets('ok'), i + 1)).toHaveLength(n));
  });
});

/** BCH code word of a format or version value, computed here from the generator. */
function bch(valeur: number, bitsControle: number, generateur: number): number {
  let reste = valeur << bitsControle;
  const degre = Math.floor(Math.log2(generateur));
  for (let i = Math.floor(Math.log2(reste)); i >= degre; i--) {
    if ((reste >>> i) & 1) reste ^= generateur << (i - degre);
  }
  return (valeur << bitsControle) | reste;
}

describe('function patterns and fixed bits', () => {
  const symboles = CAPACITES.map((c) => lire(genererQrSvg('z'.repeat(c))));

  it('uses the standard format word for level L with mask 0 in both copies', () => {
    const format = bch(0b01000, 10, 0x537) ^ 0x5412;
    expect(format).toBe(0x77c4);
    for (const s of symboles) {
      const t = s.taille;
      const bit = (l: number, c: number) => (s.module(l, c) ? 1 : 0);
      const premiere = [0, 1, 2, 3, 4, 5]
        .map((i) => bit(i, 8))
        .concat(
          bit(7, 8),
          bit(8, 8),
          bit(8, 7),
          [5, 4, 3, 2, 1, 0].map((c) => bit(8, c)),
        );
      const seconde = [0, 1, 2, 3, 4, 5, 6, 7]
        .map((i) => bit(8, t - 1 - i))
        .concat([7, 6, 5, 4, 3, 2, 1].map((k) => bit(t - k, 8)));
      const valeur = (bits: number[]) => bits.reduce((v, b, i) => v | (b << i), 0);
      expect([valeur(premiere), valeur(seconde)]).toEqual([format, format]);
      expect(s.module(t - 8, 8)).toBe(true);
    }
  });

  it.each([
    { version: 7, attendu: 0x07c94 },
    { version: 8, attendu: 0x085bc },
  ])(
    'writes the version information of version $version in both blocks',
    ({ version, attendu }) => {
      expect(bch(version, 12, 0x1f25)).toBe(attendu);
      const s = symboles[version - 1];
      let haut = 0;
      let gauche = 0;
      for (let i = 0; i < 18; i++) {
        const ligne = Math.floor(i / 3);
        const colonne = s.taille - 11 + (i % 3);
        if (s.module(ligne, colonne)) haut |= 1 << i;
        if (s.module(colonne, ligne)) gauche |= 1 << i;
      }
      expect([haut, gauche]).toEqual([attendu, attendu]);
    },
  );

  // Alignment-pattern centres of versions 1 to 8 from the standard's table.
  const CENTRES = [[], [6, 18], [6, 22], [6, 26], [6, 30], [6, 34], [6, 22, 38], [6, 24, 42]];

  it.each(CENTRES.map((centres, i) => ({ version: i + 1, centres })))(
    'version $version has its finders, timing and alignment patterns',
    ({ version, centres }) => {
      const s = symboles[version - 1];
      const t = s.taille;
      for (const [l0, c0] of [
        [0, 0],
        [0, t - 7],
        [t - 7, 0],
      ]) {
        for (let dl = -1; dl <= 7; dl++) {
          for (let dc = -1; dc <= 7; dc++) {
            const l = l0 + dl;
            const c = c0 + dc;
            if (l < 0 || l >= t || c < 0 || c >= t) continue;
            const anneau = Math.max(Math.abs(dl - 3), Math.abs(dc - 3));
            expect(s.module(l, c), `finder (${l}, ${c})`).toBe(anneau <= 1 || anneau === 3);
          }
        }
      }
      for (let i = 8; i < t - 8; i++) {
        expect(s.module(6, i), `timing (6, ${i})`).toBe(i % 2 === 0);
        expect(s.module(i, 6), `timing (${i}, 6)`).toBe(i % 2 === 0);
      }
      const dernier = centres.length - 1;
      centres.forEach((cl, a) =>
        centres.forEach((cc, b) => {
          if ((a === 0 && b === 0) || (a === 0 && b === dernier) || (a === dernier && b === 0))
            return;
          for (let dl = -2; dl <= 2; dl++) {
            for (let dc = -2; dc <= 2; dc++) {
              const sombre = Math.max(Math.abs(dl), Math.abs(dc)) !== 1;
              expect(s.module(cl + dl, cc + dc), `alignment (${cl + dl}, ${cc + dc})`).toBe(sombre);
            }
          }
        }),
      );
    },
  );
});
