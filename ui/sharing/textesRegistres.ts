// The JSON text of every shared record, kept per register while Wi-Fi sharing runs. At
// 5 × 10,000 records, reading a whole register back from the database took one to two
// seconds of each publish in the window; with these texts a publish reads only the
// records written since the last one. The database's own change events say which.
import type { EnregistrementModule } from '../engine/catalogue';

/** A change event's key set for one table (Dexie's interval tree: `{from, to, l, r}`). */
interface Intervalle {
  readonly from?: unknown;
  readonly to?: unknown;
  readonly l?: Intervalle | null;
  readonly r?: Intervalle | null;
}

/**
 * The record ids a change event names, or `tout` when it names a range (a cleared table, a
 * bulk write of many records) or anything but text ids.
 */
export function clesEcrites(arbre: unknown): string[] | 'tout' {
  const cles: string[] = [];
  const pile: unknown[] = [arbre];
  while (pile.length > 0) {
    const noeud = pile.pop();
    if (noeud === null || noeud === undefined) continue;
    if (typeof noeud !== 'object') return 'tout';
    const { from, to, l, r } = noeud as Intervalle;
    if (from === undefined && to === undefined) continue; // the empty tree
    if (typeof from !== 'string' || from !== to) return 'tout';
    cles.push(from);
    pile.push(l, r);
  }
  return cles;
}

/** Ids in the database's order of text keys (code unit order). */
const comparerIds = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);

interface Registre {
  readonly textes: Map<string, string>;
  /** The ids in key order, or null until asked for after a record came or went. */
  ordre: string[] | null;
}

export class TextesRegistres {
  private readonly registres = new Map<string, Registre>();
  /** Registers whose writes are followed: read once already, or being read. */
  private readonly suivis = new Set<string>();
  /** Ids written since each register's texts were last brought up to date. */
  private readonly ecrits = new Map<string, Set<string> | 'tout'>();

  /** The database wrote these records of `table` (or a range of it: `tout`). */
  noterEcriture(table: string, cles: readonly string[] | 'tout'): void {
    if (!this.suivis.has(table)) return;
    const deja = this.ecrits.get(table);
    if (deja === 'tout') return;
    if (cles === 'tout') {
      this.ecrits.set(table, 'tout');
      return;
    }
    const ensemble = deja ?? new Set<string>();
    for (const cle of cles) ensemble.add(cle);
    this.ecrits.set(table, ensemble);
  }

  /** Sharing stopped: nothing is kept. */
  oublier(): void {
    this.registres.clear();
    this.suivis.clear();
    this.ecrits.clear();
  }

  /**
   * What must be read to bring `table` up to date: `tout` (never read, or a range was
   * written) or the ids written since. Writes noted from now on wait for the next time:
   * call this before reading, so a write the read may miss is read again next time.
   */
  prendreALire(table: string): readonly string[] | 'tout' {
    const ecrits = this.ecrits.get(table);
    this.ecrits.delete(table);
    this.suivis.add(table);
    if (!this.registres.has(table) || ecrits === 'tout') return 'tout';
    return ecrits ? [...ecrits] : [];
  }

  /** The whole register as read (training records left out by the caller). */
  remplir(table: string, enregistrements: readonly EnregistrementModule[]): void {
    const textes = new Map<string, string>();
    for (const e of enregistrements) textes.set(e.id, JSON.stringify(e));
    this.registres.set(table, { textes, ordre: null });
  }

  /** The records read for the ids `prendreALire` gave: `undefined` when gone or not shared. */
  mettreAJour(table: string, ids: readonly string[], lus: readonly (EnregistrementModule | undefined)[]): void {
    const registre = this.registres.get(table);
    if (!registre) return;
    ids.forEach((id, i) => {
      const lu = lus[i];
      const avait = registre.textes.has(id);
      if (lu) registre.textes.set(id, JSON.stringify(lu));
      else registre.textes.delete(id);
      if (avait !== Boolean(lu)) registre.ordre = null;
    });
  }

  /** The register's record texts in key order, as a read of the table gives them. */
  textes(table: string): readonly string[] {
    const registre = this.registres.get(table);
    if (!registre) return [];
    registre.ordre ??= [...registre.textes.keys()].sort(comparerIds);
    return registre.ordre.map((id) => registre.textes.get(id) as string);
  }
}
