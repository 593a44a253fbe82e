// Memory of a process and its descendants, read from /proc: VmRSS (status) and PSS with its
// anonymous part (smaps_rollup). PSS divides the pages the processes share (libraries)
// between them, where the RSS sum counts them once per process.
import { readFileSync } from 'node:fs';
import { arbreProcessus } from '../ui/e2e/desktop/pilote';

function kio(pid: number, fichier: string, champ: string): number {
  try {
    const ligne = readFileSync(`/proc/${pid}/${fichier}`, 'utf8')
      .split('\n')
      .find((l) => l.startsWith(`${champ}:`));
    return ligne ? Number(ligne.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function nom(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

const mio = (k: number) => `${(k / 1024).toFixed(1)} Mio`;

/** One line per process of the tree under `pid`, then the totals. */
export function memoireArbre(pid: number): string {
  const lignes = arbreProcessus(pid).map((p) => ({
    nom: nom(p),
    rss: kio(p, 'status', 'VmRSS'),
    pss: kio(p, 'smaps_rollup', 'Pss'),
    anonyme: kio(p, 'smaps_rollup', 'Pss_Anon'),
  }));
  const somme = (cle: 'rss' | 'pss' | 'anonyme') => lignes.reduce((s, l) => s + l[cle], 0);
  const ligne = (n: string, rss: number, pss: number, anonyme: number) =>
    `  ${n.padEnd(22)} RSS ${mio(rss).padStart(11)}  PSS ${mio(pss).padStart(11)}  (dont anonyme ${mio(anonyme)})`;
  return [
    ...lignes.map((l) => ligne(l.nom, l.rss, l.pss, l.anonyme)),
    ligne('total', somme('rss'), somme('pss'), somme('anonyme')),
  ].join('\n');
}
