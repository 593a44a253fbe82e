// Load: 50 simulated collaborators (COLLABORATEURS) over loopback against the
// server-only program holding 5 x 2,000 records (NOMBRE), each refreshing
// every 4 s as a browser does (gzip, the tag it holds), together sending 10
// changes per second, for 2 minutes (DUREE seconds); the host pulls every
// 2 s, confirms and publishes the registers the pull touched, as the main
// device does (PUBLICATION=entiere: the whole snapshot, as it used to). Counts
// errors, lost changes (acknowledged ones against the pulls) and changes
// handed over again after their confirmation, samples
// the server's resident memory and gives p50/p99 of the answers. Exit status
// 1 on any error, loss or change back after its confirmation.
//
//   cmake --build build -j2 --target okapix-lan-serveur && node bench/lan_charge.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { connexion, instantane } from './lan_snapshot.mjs';
import {
  Serveur,
  attendre,
  centile,
  json,
  portLibre,
  requete,
  suiviTirages,
  tirerEtConfirmer,
} from './lan_outils.mjs';

const COLLABORATEURS = Number(process.env.COLLABORATEURS ?? 50);
const NOMBRE = Number(process.env.NOMBRE ?? 2000);
const DUREE_MS = Number(process.env.DUREE ?? 120) * 1000;
const MUTATIONS_PAR_SECONDE = 10;
const RAFRAICHISSEMENT_MS = 4000;
const TIRAGE_MS = 2000;
const PUBLICATION_ENTIERE = process.env.PUBLICATION === 'entiere';

// The machine's load average (1, 5, 15 minutes), noted at the start and the end: the
// figures of a shared machine mean little without it.
const charge = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const chargeAuDebut = charge();
const travail = mkdtempSync(path.join(tmpdir(), 'okapix-charge-'));
const fichier = path.join(travail, 'instantane.json');
const hote = instantane(NOMBRE, COLLABORATEURS);
writeFileSync(fichier, JSON.stringify(hote));
const serveur = await Serveur.lancer({
  port: await portLibre(),
  instantane: fichier,
  etat: path.join(travail, 'etat'),
});
const port = serveur.statut.port;

const erreurs = [];
const temps = { instantane200: [], instantane304: [], mutation: [] };
const acquittees = new Set();
const suivi = suiviTirages();
const memoire = [];
let octetsInstantanes = 0;
let publications = 0;

const collaborateurs = [];
for (let c = 1; c <= COLLABORATEURS; c += 1) {
  const r = await requete(port, {
    methode: 'POST',
    chemin: '/api/wifi/login',
    corps: connexion(`bench${c}`),
    source: `127.0.1.${c}`,
  });
  collaborateurs.push({ jeton: json(r).token, etiquette: null, fiches: [], source: `127.0.1.${c}` });
}

const fin = performance.now() + DUREE_MS;
const enCours = () => performance.now() < fin;

async function rafraichir(collaborateur) {
  const entetes = {
    Authorization: `Bearer ${collaborateur.jeton}`,
    'Accept-Encoding': 'gzip, deflate, br',
  };
  if (collaborateur.etiquette) entetes['If-None-Match'] = collaborateur.etiquette;
  try {
    const r = await requete(port, { chemin: '/api/wifi/snapshot', entetes, source: collaborateur.source });
    octetsInstantanes += r.octets;
    if (r.statut === 304) {
      temps.instantane304.push(r.ms);
    } else if (
      r.statut === 200 &&
      r.contenu.subarray(0, 11).toString() === '{"ok":true,' &&
      r.entetes.etag
    ) {
      // The body was inflated with its CRC checked; reading 4 MB of JSON per
      // answer would make this process, not the server, the bottleneck.
      temps.instantane200.push(r.ms);
      collaborateur.etiquette = r.entetes.etag;
    } else {
      erreurs.push(`instantané : ${r.statut} ${r.texte.slice(0, 120)}`);
    }
  } catch (e) {
    erreurs.push(`instantané : ${e.message}`);
  }
}

let numero = 0;
async function modifier(c) {
  const collaborateur = collaborateurs[c];
  numero += 1;
  // Every fourth change edits one of the collaborator's own records.
  const ancienne = numero % 4 === 0 ? collaborateur.fiches.at(-1) : undefined;
  const id = ancienne?.id ?? `charge-${c}-${numero}`;
  const mutation = {
    type: 'upsert',
    table: 'module2_repertoire',
    op_uuid: `op-charge-${numero}`,
    record: { id, titre: `Titre ${numero}`, observations: 'Saisie pendant la charge.' },
    base_version: ancienne?.version_enregistrement ?? 0,
  };
  try {
    const r = await requete(port, {
      methode: 'POST',
      chemin: '/api/wifi/mutate',
      entetes: { Authorization: `Bearer ${collaborateur.jeton}` },
      corps: mutation,
      source: collaborateur.source,
    });
    temps.mutation.push(r.ms);
    const corps = json(r);
    if (r.statut !== 200 || corps.ok !== true || corps.idempotent) {
      erreurs.push(`mutation : ${r.statut} ${r.texte.slice(0, 120)}`);
      return;
    }
    acquittees.add(mutation.op_uuid);
    if (ancienne) collaborateur.fiches.pop();
    collaborateur.fiches.push(corps.record);
  } catch (e) {
    erreurs.push(`mutation : ${e.message}`);
  }
}

async function tirer() {
  try {
    await tirerEtConfirmer(serveur, hote, suivi);
    if (suivi.touchees.size > 0) {
      // As the main device does: only the registers the pull touched, unless
      // PUBLICATION=entiere asks for the whole snapshot every time.
      const partiel = { tables: Object.fromEntries([...suivi.touchees].map((t) => [t, hote.tables[t]])) };
      writeFileSync(fichier, JSON.stringify(PUBLICATION_ENTIERE ? hote : partiel));
      suivi.touchees.clear();
      const publication = await serveur.commande(`${PUBLICATION_ENTIERE ? 'publier' : 'publier-partiel'} ${fichier}`);
      if (!publication.ok) erreurs.push(`publication : ${JSON.stringify(publication)}`);
      publications += 1;
    }
  } catch (e) {
    erreurs.push(`tirage : ${e.message}`);
  }
}

const taches = [];
// Refreshes spread over the 4 s so that they do not all come at once.
for (const [c, collaborateur] of collaborateurs.entries()) {
  taches.push(
    (async () => {
      await attendre((c * RAFRAICHISSEMENT_MS) / COLLABORATEURS);
      while (enCours()) {
        const debut = performance.now();
        await rafraichir(collaborateur);
        await attendre(Math.max(0, RAFRAICHISSEMENT_MS - (performance.now() - debut)));
      }
    })(),
  );
}
// 10 changes per second on a fixed beat, from the collaborators in turn.
taches.push(
  (async () => {
    const envois = [];
    for (let n = 0; enCours(); n += 1) {
      envois.push(modifier(n % COLLABORATEURS));
      await attendre(
        Math.max(
          0,
          (n + 1) * (1000 / MUTATIONS_PAR_SECONDE) - (DUREE_MS - (fin - performance.now())),
        ),
      );
    }
    await Promise.all(envois);
  })(),
);
taches.push(
  (async () => {
    while (enCours()) {
      await attendre(TIRAGE_MS);
      await tirer();
    }
  })(),
);
taches.push(
  (async () => {
    while (enCours()) {
      memoire.push(serveur.rssKio());
      await attendre(5000);
    }
  })(),
);
await Promise.all(taches);
await tirer();
memoire.push(serveur.rssKio());
await serveur.arreter();
rmSync(travail, { recursive: true, force: true });

const perdues = [...acquittees].filter((op) => !suivi.appliquees.has(op)).length;
const revenues = suivi.revenues.size;
const inconnues = [...suivi.appliquees].filter((op) => !acquittees.has(op)).length;
const ms = (v) => `${v.toFixed(1)} ms`;
const mio = (k) => `${(k / 1024).toFixed(1)} MiB`;
const rafraichissements = temps.instantane200.length + temps.instantane304.length;
console.log(
  `Charge : ${COLLABORATEURS} collaborateurs, 5 x ${NOMBRE} fiches, ${DUREE_MS / 1000} s, ` +
    `${MUTATIONS_PAR_SECONDE} mutations/s, tirage de l'hôte toutes les ${TIRAGE_MS / 1000} s, ` +
    `${publications} publications ${PUBLICATION_ENTIERE ? 'entières' : 'partielles'}.`,
);
console.log(
  `Rafraîchissements : ${rafraichissements} (${temps.instantane304.length} en 304), ` +
    `${(octetsInstantanes / rafraichissements).toFixed(0)} octets reçus en moyenne`,
);
console.log(
  `Mutations acquittées : ${acquittees.size} ; reçues par l'hôte : ${suivi.appliquees.size} ; perdues : ${perdues} ; ` +
    `remises après confirmation : ${revenues} ; reçues sans acquittement : ${inconnues} ; erreurs : ${erreurs.length}`,
);
console.log('| Réponse | Nombre | p50 | p99 |');
console.log('|---|---|---|---|');
for (const [nom, valeurs] of [
  ['instantané 200 (gzip)', temps.instantane200],
  ['instantané 304', temps.instantane304],
  ['mutation', temps.mutation],
]) {
  console.log(
    `| ${nom} | ${valeurs.length} | ${ms(centile(valeurs, 50))} | ${ms(centile(valeurs, 99))} |`,
  );
}
console.log(
  `Mémoire résidente du serveur (toutes les 5 s) : début ${mio(memoire[0])}, ` +
    `à 30 s ${mio(memoire[Math.min(6, memoire.length - 1)])}, max ${mio(Math.max(...memoire))}, fin ${mio(memoire.at(-1))}`,
);
console.log(`Charge moyenne de la machine : ${chargeAuDebut} au début, ${charge()} à la fin`);
console.log(`  relevés (MiB) : ${memoire.map((k) => (k / 1024).toFixed(0)).join(' ')}`);
for (const e of erreurs.slice(0, 10)) console.log(`  ${e}`);
const echec = erreurs.length > 0 || perdues > 0 || revenues > 0;
console.log(
  echec
    ? 'Résultat : défauts constatés.'
    : 'Résultat : 0 erreur, 0 perte, rien de remis après confirmation.',
);
process.exit(echec ? 1 : 0);
