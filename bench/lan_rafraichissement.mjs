// Bytes per collaborator refresh at 5 x 2,000 records (NOMBRE), counted on
// the wire (head and body) against the server-only program: a plain request
// as before ETag and gzip, and the request a browser makes now (Accept-Encoding
// and the tag it holds), with the data unchanged and after one change.
// Prints a table; never pass/fail.
//
//   cmake --build build -j2 --target okapix-lan-serveur && node bench/lan_rafraichissement.mjs
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { connexion, instantane } from './lan_snapshot.mjs';
import { Serveur, centile, json, portLibre, requete } from './lan_outils.mjs';

const NOMBRE = Number(process.env.NOMBRE ?? 2000);
const ESSAIS = 5;

const travail = mkdtempSync(path.join(tmpdir(), 'okapix-rafraichir-'));
const fichier = path.join(travail, 'instantane.json');
writeFileSync(fichier, JSON.stringify(instantane(NOMBRE)));
const serveur = await Serveur.lancer({
  port: await portLibre(),
  instantane: fichier,
  etat: path.join(travail, 'etat'),
});
const port = serveur.statut.port;
const jeton = json(
  await requete(port, {
    methode: 'POST',
    chemin: '/api/wifi/login',
    corps: connexion('bench'),
  }),
).token;
const authentifie = { Authorization: `Bearer ${jeton}` };
const navigateur = { ...authentifie, 'Accept-Encoding': 'gzip, deflate, br' };
let numero = 0;

const lire = (entetes) => requete(port, { chemin: '/api/wifi/snapshot', entetes });
async function changer() {
  numero += 1;
  const r = await requete(port, {
    methode: 'POST',
    chemin: '/api/wifi/mutate',
    entetes: authentifie,
    corps: {
      type: 'upsert',
      table: 'module1_artistes',
      op_uuid: `op-rafraichir-${numero}`,
      record: { id: `rafraichir-${numero}`, nom: `Fiche ${numero}` },
      base_version: 0,
    },
  });
  if (!json(r).ok) throw new Error(`mutation refusée : ${r.texte}`);
}

// ESSAIS refreshes of one kind: bytes received and the median time.
async function mesurer(nom, preparer, entetes) {
  const octets = [];
  const temps = [];
  const statuts = new Set();
  for (let i = 0; i < ESSAIS; i += 1) {
    const tenue = await preparer();
    const r = await lire(tenue ? { ...entetes, 'If-None-Match': tenue } : entetes);
    octets.push(r.octets);
    temps.push(r.ms);
    statuts.add(`${r.statut}${r.entetes['content-encoding'] ? ' gzip' : ''}`);
  }
  return {
    nom,
    octets: centile(octets, 50),
    ms: centile(temps, 50),
    statuts: [...statuts].join(', '),
  };
}

// The tag the client holds before each measured refresh.
const etiquette = async () => (await lire(navigateur)).entetes.etag;
const lignes = [
  await mesurer('avant, inchangé', async () => null, authentifie),
  await mesurer(
    'avant, après une modification',
    async () => {
      await changer();
      return null;
    },
    authentifie,
  ),
  await mesurer('après, inchangé', etiquette, navigateur),
  await mesurer(
    'après, après une modification',
    async () => {
      const tenue = await etiquette();
      await changer();
      return tenue;
    },
    navigateur,
  ),
];
await serveur.arreter();
rmSync(travail, { recursive: true, force: true });

console.log(
  `Rafraîchissement d'un collaborateur, 5 x ${NOMBRE} fiches, médiane de ${ESSAIS} essais :`,
);
console.log('| Cas | Réponse | Octets reçus | Temps |');
console.log('|---|---|---|---|');
for (const l of lignes) {
  console.log(
    `| ${l.nom} | ${l.statuts} | ${l.octets.toLocaleString('fr-FR')} | ${l.ms.toFixed(1)} ms |`,
  );
}
