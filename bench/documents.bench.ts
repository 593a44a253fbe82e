// A4 documents figures in Chromium: a 1,000-row landscape list PDF of module 5.
// Run: cd ui && npx vite-node ../bench/documents.bench.ts
// Builds a small page with the real builders (pdfmake loaded as in the application),
// serves it on 127.0.0.1 and drives Debian's Chromium.
import {
  createReadStream,
  existsSync,
  mkdtempSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";
import { build } from "vite";
import type { Mesure } from "./documents.page";

const LIGNES = 1000;
const REPETITIONS = 3;
const ici = resolve(import.meta.dirname);
const sortie = mkdtempSync(join(tmpdir(), "fkr-bench-doc-"));

writeFileSync(
  join(ici, "documents.index.html"),
  '<!doctype html><meta charset="utf-8"><script type="module" src="./documents.page.ts"></script>',
);
try {
  await build({
    root: ici,
    base: "./",
    configFile: false,
    logLevel: "warn",
    build: {
      outDir: sortie,
      emptyOutDir: true,
      target: "es2020",
      rollupOptions: { input: join(ici, "documents.index.html") },
    },
  });
} finally {
  rmSync(join(ici, "documents.index.html"), { force: true });
}

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
};
const serveur = createServer((req, res) => {
  const chemin = normalize(
    join(sortie, decodeURIComponent((req.url ?? "/").split("?")[0])),
  );
  if (!chemin.startsWith(sortie) || !existsSync(chemin)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, {
    "content-type": TYPES[extname(chemin)] ?? "application/octet-stream",
  });
  createReadStream(chemin).pipe(res);
});
await new Promise<void>((r) => serveur.listen(0, "127.0.0.1", r));
const port = (serveur.address() as AddressInfo).port;

const navigateur = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
  ],
});
try {
  const page = await navigateur.newPage();
  await page.goto(`http://127.0.0.1:${port}/documents.index.html`, {
    timeout: 30_000,
  });
  await page.waitForFunction(() => document.title === "pret", undefined, {
    timeout: 30_000,
  });
  const m = await page.evaluate(
    ([n, r]) =>
      (
        globalThis as unknown as {
          mesurerDocuments: (n: number, r: number) => Promise<Mesure>;
        }
      ).mesurerDocuments(n, r),
    [LIGNES, REPETITIONS] as const,
  );
  const ms = (x: number) => `${x.toFixed(0)} ms`;
  const mediane = (xs: number[]) =>
    [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const serie = (nom: string, s: Mesure["fil"]) =>
    console.log(
      `  ${nom} : ${s.ms.map(ms).join(", ")} (médiane ${ms(mediane(s.ms))}) ; plus long gel de la page : ${s.gelMs.map(ms).join(", ")}`,
    );
  console.log(
    `Liste module 5, ${LIGNES} lignes, A4 paysage, Chromium (${REPETITIONS} essais)`,
  );
  console.log(
    `  chargement du générateur et des polices (1re fois) : ${ms(m.chargementMs)}`,
  );
  serie("PDF dans la page", m.fil);
  serie("PDF dans le worker (application)", m.travailleur);
  console.log(
    `  taille : ${(m.octets / 1024).toFixed(0)} Kio, ${m.pages} pages`,
  );
} finally {
  await navigateur.close();
  serveur.close();
  rmSync(sortie, { recursive: true, force: true });
}
