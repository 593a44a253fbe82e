// Bundles entree-page.ts into one ES module text.
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

export async function moduleDePage(): Promise<string> {
  const sortie = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL('./entree-page.ts', import.meta.url)), formats: ['es'], fileName: 'page' },
    },
  });
  const resultats = Array.isArray(sortie) ? sortie : [sortie];
  for (const resultat of resultats) {
    if (!('output' in resultat)) continue;
    for (const morceau of resultat.output) {
      if (morceau.type === 'chunk' && morceau.isEntry) return morceau.code;
    }
  }
  throw new Error('Module de page introuvable dans la sortie de Vite');
}
