import { mkdirSync, readFileSync, renameSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

// Our pictogram names → the lucide-static icon they are drawn from.
// The application refers only to the left-hand names ("icones/<nom>.svg").
export const ICONES: Readonly<Record<string, string>> = {
  // modules
  equipe: 'users',
  calendrier: 'calendar-days',
  facture: 'receipt',
  inventaire: 'package',
  banque: 'landmark',
  // shell and screens
  accueil: 'house',
  menu: 'menu',
  plus: 'layout-grid',
  retour: 'arrow-left',
  fermer: 'x',
  check: 'check',
  cadenas: 'lock-keyhole',
  parametres: 'settings',
  lune: 'moon',
  soleil: 'sun',
  mises_a_jour: 'refresh-cw',
  wifi: 'wifi',
  journal: 'shield-check',
  formation: 'graduation-cap',
  aide: 'circle-help',
  apropos: 'info',
  masquer_menu: 'panel-left-close',
  afficher_menu: 'panel-left-open',
  effacer: 'delete',
  rapport: 'file-chart-column',
  guide: 'book-open',
  exemples: 'sparkles',
  corbeille: 'trash-2',
  retablir: 'rotate-ccw',
  enregistrer: 'save',
  image: 'image',
  signature: 'pen-tool',
  cachet: 'stamp',
  apercu: 'eye',
  imprimer: 'printer',
  exporter: 'download',
  importer: 'upload',
  document: 'file-text',
  alerte: 'circle-alert',
  precedent: 'chevron-left',
  suivant: 'chevron-right',
  copier: 'copy',
  modifier: 'pencil',
};

const EPAISSEUR_TRAIT = '1.75';

/** Rewrites one lucide SVG: our stroke width, no licence comment, no class. */
export function adapterSvg(source: string): string {
  return (
    source
      .replace(/<!--[\s\S]*?-->\s*/g, '')
      .replace(/stroke-width="[^"]*"/, `stroke-width="${EPAISSEUR_TRAIT}"`)
      .replace(/\s+class="[^"]*"/, '')
      .replace(/\n\s*/g, ' ')
      .replace(/\s+>/g, '>')
      .trim() + '\n'
  );
}

/** Writes assets/icones/<nom>.svg from lucide-static; rewrites only files that changed. */
export function copierIcones(racineUi: string): number {
  const source = join(racineUi, 'node_modules', 'lucide-static', 'icons');
  const cible = join(racineUi, 'assets', 'icones');
  mkdirSync(cible, { recursive: true });
  let ecrits = 0;
  for (const [nom, lucide] of Object.entries(ICONES)) {
    const svg = adapterSvg(readFileSync(join(source, `${lucide}.svg`), 'utf8'));
    const chemin = join(cible, `${nom}.svg`);
    if (existsSync(chemin) && readFileSync(chemin, 'utf8') === svg) continue;
    // Several builds may run at once in the shared tree: write aside, then rename.
    const provisoire = `${chemin}.${process.pid}.tmp`;
    writeFileSync(provisoire, svg);
    renameSync(provisoire, chemin);
    ecrits += 1;
  }
  return ecrits;
}

/** Vite plugin: the pictograms exist before the public folder is served or copied. */
export function iconesLucide(): Plugin {
  const racineUi = resolve(dirname(fileURLToPath(import.meta.url)), '..');
  return {
    name: 'okapix-icones-lucide',
    buildStart() {
      copierIcones(racineUi);
    },
  };
}
