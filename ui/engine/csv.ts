// CSV export and import of a module's records: UTF-8 with byte order mark, ";" separator,
// CR LF lines. Import creates one new record per data line through the form's save path.
import type { DefinitionChamp, DefinitionModule, EnregistrementModule, ValeursEnregistrement } from './catalogue';
import { calculerChamps, valeurInitiale } from './catalogue';
import { aujourdhui } from './dates';
import { lireNombre } from './money';
import { TAILLE_LOT } from './store';

export const BOM = '\uFEFF';
export const TYPE_CSV = 'text/csv;charset=utf-8';
export const MESSAGE_CSV_VIDE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MESSAGE_CSV_ILLISIBLE =
  "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";
export const MESSAGE_CSV_REFUSE = 'Rôle Lecteur : import CSV refusé.';

/** A cell as written: quoted (inner quotes doubled) when it holds ";", a quote, CR or LF. */
export function celluleCsv(valeur: unknown): string {
  const texte = valeur === null || valeur === undefined ? '' : String(valeur);
  return /[;"\r\n]/.test(texte) ? `"${texte.replace(/"/g, '""')}"` : texte;
}

/** Amounts, counts and computed amounts: read back as numbers, never as text. */
function estChampNombre(champ: DefinitionChamp): boolean {
  return champ.type === 'montant' || champ.type === 'entier' || champ.type === 'calcule';
}

const NOMBRE_SIMPLE = /^-?\d+(?:[.,]\d+)?$/;

// A spreadsheet runs a cell that begins with one of these as a formula. Leading
// apostrophes count too, so that the one added on export is the only one removed
// on import and a value that itself begins with "'=" comes back whole.
const DEBUT_FORMULE = /^'*[=+\-@\t\r]/;

/**
 * A text value as exported: with a leading apostrophe when a spreadsheet would read it
 * as a formula (records come from collaborators too, so they are not trusted).
 */
export function neutraliserFormule(texte: string): string {
  return DEBUT_FORMULE.test(texte) ? `'${texte}` : texte;
}

/** The inverse of `neutraliserFormule`, applied to imported text cells. */
export function restaurerFormule(cellule: string): string {
  return cellule.startsWith("'") && DEBUT_FORMULE.test(cellule) ? cellule.slice(1) : cellule;
}

/**
 * A record's value as written. Numbers and dates are written as they are (a negative amount
 * stays -3); any other text that a spreadsheet would run is neutralised, whatever the field
 * claims to hold.
 */
function valeurExportee(champ: DefinitionChamp, valeur: unknown): unknown {
  if (typeof valeur !== 'string') return valeur;
  if (estChampNombre(champ) && NOMBRE_SIMPLE.test(valeur)) return valeur;
  return neutraliserFormule(valeur);
}

/** The exported text: labels header then one line per record, every field in form order. */
export function construireCsv(
  module: DefinitionModule,
  enregistrements: readonly ValeursEnregistrement[],
): string {
  const lignes = [module.champs.map((c) => celluleCsv(c.libelle)).join(';')];
  for (const e of enregistrements) {
    lignes.push(module.champs.map((c) => celluleCsv(valeurExportee(c, e[c.cle]))).join(';'));
  }
  return BOM + lignes.join('\r\n');
}

/** "{module id}-{JJ-MM-AAAA}.csv" for today's date. */
export function nomFichierCsv(moduleId: string, maintenant: Date = new Date()): string {
  return `${moduleId}-${aujourdhui(maintenant).replace(/\//g, '-')}.csv`;
}

/** Splits one line into trimmed cells, honouring double quotes ("" inside quotes is one quote). */
export function decouperCellules(ligne: string, separateur: string): string[] {
  const cellules: string[] = [];
  let courante = '';
  let entreGuillemets = false;
  for (let i = 0; i < ligne.length; i += 1) {
    const c = ligne[i];
    if (entreGuillemets) {
      if (c === '"') {
        if (ligne[i + 1] === '"') {
          courante += '"';
          i += 1;
        } else {
          entreGuillemets = false;
        }
      } else {
        courante += c;
      }
    } else if (c === '"') {
      entreGuillemets = true;
    } else if (c === separateur) {
      cellules.push(courante.trim());
      courante = '';
    } else {
      courante += c;
    }
  }
  cellules.push(courante.trim());
  return cellules;
}

/** The non-blank lines of a file's text, without one leading byte order mark. */
export function lignesCsv(texte: string): string[] {
  const sansBom = texte.startsWith(BOM) ? texte.slice(1) : texte;
  return sansBom.split(/\r?\n/).filter((l) => l.trim() !== '');
}

/** An imported count or amount: blanks removed, first comma as point; 0 when not a number. */
export function lireNombreCsv(cellule: string): number {
  return lireNombre(cellule);
}

export type LectureCsv =
  | { readonly ok: true; readonly enregistrements: Record<string, unknown>[] }
  | { readonly ok: false; readonly message: string };

/** A read file whose data lines are turned into records one at a time, when asked. */
type LignesCsv =
  | { readonly ok: true; readonly total: number; readonly ligne: (i: number) => Record<string, unknown> }
  | { readonly ok: false; readonly message: string };

function lignesEnregistrements(module: DefinitionModule, texte: string, maintenant: Date): LignesCsv {
  const lignes = lignesCsv(texte);
  if (lignes.length < 2) return { ok: false, message: MESSAGE_CSV_VIDE };
  const separateur = lignes[0].includes(';') ? ';' : ',';
  const entetes = decouperCellules(lignes[0], separateur).map((c) => c.toLowerCase());
  const correspondance = entetes.map((entete) =>
    module.champs.find((c) => c.cle.toLowerCase() === entete || c.libelle.toLowerCase() === entete),
  );
  const ligne = (i: number) => {
    const cellules = decouperCellules(lignes[i + 1], separateur);
    const valeurs: Record<string, unknown> = { est_exemple: false };
    correspondance.forEach((champ, colonne) => {
      if (!champ || colonne >= cellules.length) return;
      const cellule = cellules[colonne];
      valeurs[champ.cle] =
        champ.type === 'entier' || champ.type === 'montant' ? lireNombreCsv(cellule) : restaurerFormule(cellule);
    });
    const calcules = calculerChamps(module, valeurs);
    for (const champ of module.champs) {
      const v = calcules[champ.cle];
      // Generated codes and today's date fill empty cells; lists stay empty.
      const genere = champ.auto !== undefined || champ.type === 'date';
      if (champ.type !== 'calcule' && genere && (v === undefined || v === '')) {
        calcules[champ.cle] = valeurInitiale(champ, maintenant);
      }
    }
    return calcules;
  };
  return { ok: true, total: lignes.length - 1, ligne };
}

/**
 * The records an imported text describes, ready for the save path: mapped by key or label
 * in any case, numbers read, computed fields computed, empty `auto` fields generated.
 */
export function lireCsv(
  module: DefinitionModule,
  texte: string,
  maintenant: Date = new Date(),
): LectureCsv {
  const lecture = lignesEnregistrements(module, texte, maintenant);
  if (!lecture.ok) return lecture;
  return { ok: true, enregistrements: Array.from({ length: lecture.total }, (_, i) => lecture.ligne(i)) };
}

const ALPHABET_BASE64 = Uint8Array.from(
  'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/',
  (c) => c.charCodeAt(0),
);

/**
 * Bytes in Base64. The engine's own encoder when it has one; else the Base64 digits are
 * written into a byte array and read back as one text: building the text piece by piece
 * (String.fromCharCode then btoa) froze the page for over 30 s on a backup of 265 MB.
 */
export function octetsEnBase64(octets: Uint8Array): string {
  const natif = (octets as Uint8Array & { toBase64?: () => string }).toBase64;
  return typeof natif === 'function' ? natif.call(octets) : base64SansMoteur(octets);
}

/** The Base64 encoder used where the engine has none (exported for its tests). */
export function base64SansMoteur(octets: Uint8Array): string {
  const chiffres = new Uint8Array(Math.ceil(octets.length / 3) * 4);
  const entiers = octets.length - (octets.length % 3);
  let j = 0;
  for (let i = 0; i < entiers; i += 3) {
    const v = (octets[i] << 16) | (octets[i + 1] << 8) | octets[i + 2];
    chiffres[j++] = ALPHABET_BASE64[v >> 18];
    chiffres[j++] = ALPHABET_BASE64[(v >> 12) & 63];
    chiffres[j++] = ALPHABET_BASE64[(v >> 6) & 63];
    chiffres[j++] = ALPHABET_BASE64[v & 63];
  }
  const reste = octets.length - entiers;
  if (reste > 0) {
    const v = (octets[entiers] << 16) | (reste === 2 ? octets[entiers + 1] << 8 : 0);
    chiffres[j++] = ALPHABET_BASE64[v >> 18];
    chiffres[j++] = ALPHABET_BASE64[(v >> 12) & 63];
    chiffres[j++] = reste === 2 ? ALPHABET_BASE64[(v >> 6) & 63] : 0x3d;
    chiffres[j] = 0x3d;
  }
  // Every digit is ASCII, which every single-byte decoding reads as itself.
  return new TextDecoder('latin1').decode(chiffres);
}

/** UTF-8 bytes of a text in Base64. */
export function texteEnBase64(texte: string): string {
  return octetsEnBase64(new TextEncoder().encode(texte));
}

export interface ResultatFichier {
  readonly ok: boolean;
  readonly chemin?: string;
  readonly message: string;
}

export type EnregistreurFichier = (
  nom: string,
  typeMedia: string,
  contenuBase64: string,
  ouvrirApres: boolean,
) => Promise<ResultatFichier>;

/** Writes the shown records to "{module}-{date}.csv" and returns the message to show. */
export async function exporterCsv(
  module: DefinitionModule,
  enregistrements: readonly EnregistrementModule[],
  enregistrerFichier: EnregistreurFichier,
  maintenant: Date = new Date(),
): Promise<ResultatFichier> {
  const texte = construireCsv(module, enregistrements);
  const resultat = await enregistrerFichier(
    nomFichierCsv(module.id, maintenant),
    TYPE_CSV,
    texteEnBase64(texte),
    false,
  );
  if (!resultat.ok) return resultat;
  return {
    ...resultat,
    message: `${enregistrements.length} ligne(s) CSV exportée(s). ${resultat.message}`,
  };
}

export interface ResultatImport {
  readonly ok: boolean;
  readonly message: string;
  readonly importes: number;
}

export interface OptionsImport {
  readonly peutEcrire: boolean;
  /** The form's save path for a new record; true when the record was saved. */
  readonly sauver: (valeurs: Record<string, unknown>) => Promise<boolean>;
  /**
   * The same save path for many new records at once, when there is one (records kept on
   * this device): it calls `apresLot` after each batch it has committed, with the number
   * saved so far, and fails as a whole batch.
   */
  readonly sauverLot?: (
    valeurs: readonly Record<string, unknown>[],
    apresLot: (faits: number) => Promise<void>,
  ) => Promise<void>;
  /** Told how far the import is, between saves; the caller paints it. */
  readonly progression?: (faits: number, total: number) => void;
  /** Lets the interface breathe every so often during a long import. */
  readonly ceder?: () => Promise<void>;
  readonly maintenant?: Date;
}

const cederParDefaut = (): Promise<void> => new Promise((r) => setTimeout(r, 0));

/** Imports a file's text: one new record per line, saved in batches or one after the other. */
export async function importerCsv(
  module: DefinitionModule,
  lireTexte: () => Promise<string>,
  options: OptionsImport,
): Promise<ResultatImport> {
  if (!options.peutEcrire) return { ok: false, message: MESSAGE_CSV_REFUSE, importes: 0 };
  let importes = 0;
  try {
    const lecture = lignesEnregistrements(module, await lireTexte(), options.maintenant ?? new Date());
    if (!lecture.ok) return { ok: false, message: lecture.message, importes: 0 };
    const { total } = lecture;
    const ceder = options.ceder ?? cederParDefaut;
    const { sauverLot } = options;
    if (sauverLot) {
      // Lines are read a batch at a time, so the page never stalls on a whole large file.
      options.progression?.(0, total);
      for (let debut = 0; debut < total; debut += TAILLE_LOT) {
        const lot = Array.from({ length: Math.min(TAILLE_LOT, total - debut) }, (_, i) => lecture.ligne(debut + i));
        await sauverLot(lot, async (faits) => {
          importes = debut + faits;
          options.progression?.(importes, total);
          await ceder();
        });
      }
    } else {
      let dernierCede = Date.now();
      for (let i = 0; i < total; i += 1) {
        if (await options.sauver(lecture.ligne(i))) importes += 1;
        if (Date.now() - dernierCede > 40 || i === total - 1) {
          options.progression?.(i + 1, total);
          await ceder();
          dernierCede = Date.now();
        }
      }
    }
  } catch {
    // Lines saved before the failure stay saved: say how many, so that a retry does not
    // import them a second time unknowingly.
    const message =
      importes > 0 ? `${MESSAGE_CSV_ILLISIBLE} ${importes} ligne(s) déjà importée(s) avant l'erreur.` : MESSAGE_CSV_ILLISIBLE;
    return { ok: false, message, importes };
  }
  return {
    ok: true,
    message: `${importes} ligne(s) importée(s) depuis le fichier CSV.`,
    importes,
  };
}
