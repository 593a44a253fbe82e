// Small QR encoder for invitation links: byte mode, error-correction level L,
// versions 1 to 8, mask 0. The symbol leaves as an SVG data URL usable as an
// image source, so the invitation block needs neither network nor library.

interface ParametresVersion {
  /** Data codewords of the whole symbol. */
  donnees: number;
  /** Error-correction codewords per block. */
  correctionParBloc: number;
  blocs: number;
  /** Row/column centres of the alignment patterns. */
  alignements: readonly number[];
}

// ISO/IEC 18004 figures for level L; every block of these versions has the same length.
const VERSIONS: readonly ParametresVersion[] = [
  { donnees: 19, correctionParBloc: 7, blocs: 1, alignements: [] },
  { donnees: 34, correctionParBloc: 10, blocs: 1, alignements: [6, 18] },
  { donnees: 55, correctionParBloc: 15, blocs: 1, alignements: [6, 22] },
  { donnees: 80, correctionParBloc: 20, blocs: 1, alignements: [6, 26] },
  { donnees: 108, correctionParBloc: 26, blocs: 1, alignements: [6, 30] },
  { donnees: 136, correctionParBloc: 18, blocs: 2, alignements: [6, 34] },
  { donnees: 156, correctionParBloc: 20, blocs: 2, alignements: [6, 22, 38] },
  { donnees: 194, correctionParBloc: 24, blocs: 2, alignements: [6, 24, 42] },
];

export const VERSION_MAX = VERSIONS.length;

/** Bytes of text a version holds: its data codewords less mode and count. */
export function capaciteOctets(version: number): number {
  return VERSIONS[version - 1].donnees - 2;
}

const FORMAT_L_MASQUE_0 = 30660;
const INFORMATION_VERSION: Readonly<Record<number, number>> = { 7: 31892, 8: 34236 };

// GF(256) with the primitive polynomial 0x11D and generator 2.
const EXP = new Uint8Array(510);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  // Doubled table: products index it with a sum of two logarithms without a modulo.
  for (let i = 255; i < 510; i++) EXP[i] = EXP[i - 255];
}

function multiplier(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]];
}

const generateurs = new Map<number, Uint8Array>();

/** Product of (x − α^i) for i = 0 … n−1, highest degree first, leading 1 left out. */
function generateur(n: number): Uint8Array {
  const connu = generateurs.get(n);
  if (connu) return connu;
  let poly = [1];
  for (let i = 0; i < n; i++) {
    const suivant = new Array<number>(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      suivant[j] ^= poly[j];
      suivant[j + 1] ^= multiplier(poly[j], EXP[i]);
    }
    poly = suivant;
  }
  const resultat = Uint8Array.from(poly.slice(1));
  generateurs.set(n, resultat);
  return resultat;
}

/** Reed–Solomon error-correction codewords of one block: remainder of block·x^n by the generator. */
export function correctionReedSolomon(bloc: ArrayLike<number>, n: number): number[] {
  const gen = generateur(n);
  const reste = new Array<number>(n).fill(0);
  for (let i = 0; i < bloc.length; i++) {
    const facteur = bloc[i] ^ reste[0];
    reste.shift();
    reste.push(0);
    for (let j = 0; j < n; j++) reste[j] ^= multiplier(gen[j], facteur);
  }
  return reste;
}

/** Data codewords of a version: mode, count, bytes, terminator, bit padding, pad bytes. */
export function codewordsDonnees(octets: Uint8Array, version: number): number[] {
  const p = VERSIONS[version - 1];
  const bits: number[] = [];
  const ajouter = (valeur: number, longueur: number) => {
    for (let i = longueur - 1; i >= 0; i--) bits.push((valeur >>> i) & 1);
  };
  const capaciteBits = p.donnees * 8;
  ajouter(0b0100, 4);
  ajouter(octets.length, 8);
  for (const o of octets) ajouter(o, 8);
  for (let i = 0; i < 4 && bits.length < capaciteBits; i++) bits.push(0);
  while (bits.length % 8 !== 0) bits.push(0);
  const codewords: number[] = [];
  for (let i = 0; i < bits.length; i += 8) {
    let octet = 0;
    for (let j = 0; j < 8; j++) octet = (octet << 1) | bits[i + j];
    codewords.push(octet);
  }
  for (let pad = 0xec; codewords.length < p.donnees; pad ^= 0xec ^ 0x11) codewords.push(pad);
  return codewords;
}

function entrelacer(donnees: number[], p: ParametresVersion): number[] {
  const longueur = donnees.length / p.blocs;
  const blocs: number[][] = [];
  const corrections: number[][] = [];
  for (let b = 0; b < p.blocs; b++) {
    const bloc = donnees.slice(b * longueur, (b + 1) * longueur);
    blocs.push(bloc);
    corrections.push(correctionReedSolomon(bloc, p.correctionParBloc));
  }
  const sortie: number[] = [];
  for (const groupe of [blocs, corrections]) {
    for (let i = 0; i < groupe[0].length; i++) for (const bloc of groupe) sortie.push(bloc[i]);
  }
  return sortie;
}

class Symbole {
  readonly taille: number;
  readonly sombre: boolean[][];
  readonly fonction: boolean[][];

  constructor(readonly version: number) {
    this.taille = 17 + 4 * version;
    this.sombre = Array.from({ length: this.taille }, () =>
      new Array<boolean>(this.taille).fill(false),
    );
    this.fonction = Array.from({ length: this.taille }, () =>
      new Array<boolean>(this.taille).fill(false),
    );
  }

  private fixer(ligne: number, colonne: number, sombre: boolean): void {
    this.sombre[ligne][colonne] = sombre;
    this.fonction[ligne][colonne] = true;
  }

  dessinerMotifsFonction(p: ParametresVersion): void {
    const t = this.taille;
    // Finders with their separators: a 9 × 9 square around each 7 × 7 finder, clipped at the edges.
    for (const [l0, c0] of [
      [3, 3],
      [3, t - 4],
      [t - 4, 3],
    ]) {
      for (let dl = -4; dl <= 4; dl++) {
        for (let dc = -4; dc <= 4; dc++) {
          const l = l0 + dl;
          const c = c0 + dc;
          if (l < 0 || l >= t || c < 0 || c >= t) continue;
          const distance = Math.max(Math.abs(dl), Math.abs(dc));
          this.fixer(l, c, distance !== 2 && distance !== 4);
        }
      }
    }
    for (let i = 8; i < t - 8; i++) {
      this.fixer(6, i, i % 2 === 0);
      this.fixer(i, 6, i % 2 === 0);
    }
    const centres = p.alignements;
    const dernier = centres.length - 1;
    for (let a = 0; a < centres.length; a++) {
      for (let b = 0; b < centres.length; b++) {
        const surFinder =
          (a === 0 && b === 0) || (a === 0 && b === dernier) || (a === dernier && b === 0);
        if (surFinder) continue;
        for (let dl = -2; dl <= 2; dl++) {
          for (let dc = -2; dc <= 2; dc++) {
            this.fixer(
              centres[a] + dl,
              centres[b] + dc,
              Math.max(Math.abs(dl), Math.abs(dc)) !== 1,
            );
          }
        }
      }
    }
    this.fixer(t - 8, 8, true);
    // Format areas reserved now, written after masking.
    for (let i = 0; i < 9; i++) {
      if (!this.fonction[8][i]) this.fixer(8, i, false);
      if (!this.fonction[i][8]) this.fixer(i, 8, false);
    }
    for (let i = 0; i < 8; i++) {
      this.fixer(8, t - 1 - i, false);
      if (!this.fonction[t - 1 - i][8]) this.fixer(t - 1 - i, 8, false);
    }
    const info = INFORMATION_VERSION[this.version];
    if (info !== undefined) {
      for (let i = 0; i < 18; i++) {
        const bit = ((info >>> i) & 1) === 1;
        const ligne = Math.floor(i / 3);
        const colonne = t - 11 + (i % 3);
        this.fixer(ligne, colonne, bit);
        this.fixer(colonne, ligne, bit);
      }
    }
  }

  placerDonnees(codewords: number[]): void {
    const t = this.taille;
    const totalBits = codewords.length * 8;
    let i = 0;
    let montant = true;
    for (let droite = t - 1; droite >= 1; droite -= 2) {
      if (droite === 6) droite = 5;
      for (let pas = 0; pas < t; pas++) {
        const ligne = montant ? t - 1 - pas : pas;
        for (const colonne of [droite, droite - 1]) {
          if (this.fonction[ligne][colonne]) continue;
          // Remainder positions after the last codeword stay light.
          this.sombre[ligne][colonne] =
            i < totalBits && ((codewords[i >>> 3] >>> (7 - (i & 7))) & 1) === 1;
          i++;
        }
      }
      montant = !montant;
    }
  }

  appliquerMasque0(): void {
    for (let l = 0; l < this.taille; l++) {
      for (let c = 0; c < this.taille; c++) {
        if (!this.fonction[l][c] && (l + c) % 2 === 0) this.sombre[l][c] = !this.sombre[l][c];
      }
    }
  }

  ecrireFormat(): void {
    const t = this.taille;
    const bit = (i: number) => ((FORMAT_L_MASQUE_0 >>> i) & 1) === 1;
    for (let i = 0; i <= 5; i++) this.fixer(i, 8, bit(i));
    this.fixer(7, 8, bit(6));
    this.fixer(8, 8, bit(7));
    this.fixer(8, 7, bit(8));
    for (let i = 9; i < 15; i++) this.fixer(8, 14 - i, bit(i));
    for (let i = 0; i < 8; i++) this.fixer(8, t - 1 - i, bit(i));
    for (let i = 8; i < 15; i++) this.fixer(t - 15 + i, 8, bit(i));
  }
}

function construireSymbole(texte: string): Symbole {
  let octets = new TextEncoder().encode(texte);
  let version = 1;
  while (version < VERSION_MAX && octets.length > capaciteOctets(version)) version++;
  if (octets.length > capaciteOctets(version)) octets = octets.subarray(0, capaciteOctets(version));
  const p = VERSIONS[version - 1];
  const symbole = new Symbole(version);
  symbole.dessinerMotifsFonction(p);
  symbole.placerDonnees(entrelacer(codewordsDonnees(octets, version), p));
  symbole.appliquerMasque0();
  symbole.ecrireFormat();
  return symbole;
}

/** The text as a QR code: an SVG image in a data URL, taillePx wide and high. */
export function genererQrSvg(texte: string, taillePx = 220): string {
  const symbole = construireSymbole(texte);
  const cote = symbole.taille + 8;
  const carres: string[] = [];
  for (let l = 0; l < symbole.taille; l++) {
    for (let c = 0; c < symbole.taille; c++) {
      if (symbole.sombre[l][c]) carres.push(`M${c + 4},${l + 4}h1v1h-1z`);
    }
  }
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taillePx}" height="${taillePx}" viewBox="0 0 ${cote} ${cote}">` +
    `<rect width="100%" height="100%" fill="#FFFFFF"/>` +
    `<path fill="#111318" d="${carres.join('')}"/>` +
    `</svg>`;
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
}
