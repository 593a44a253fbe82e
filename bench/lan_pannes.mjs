// Faults: the server-only program killed with SIGKILL at random moments while
// collaborators send changes and the host pulls and confirms, 20 times
// (PANNES). After each restart the state file must load (sessions and
// revision back), every change answered `ok: true` must reach the host (which
// applies each op_uuid once and confirms what it holds, as the main device
// does), and no change whose confirmation was answered may be handed over
// again; a change whose answer was cut by the kill is sent again with the
// same op_uuid, as a collaborator's queue does. Prints the figures; exit
// status 1 when a change is lost or comes back after its confirmation.
//
//   cmake --build build -j2 --target okapix-lan-serveur && node bench/lan_pannes.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { connexion, instantane } from './lan_snapshot.mjs';
import {
  Serveur,
  attendre,
  json,
  portLibre,
  requete,
  suiviTirages,
  tirerEtConfirmer,
} from './lan_outils.mjs';

const PANNES = Number(process.env.PANNES ?? 20);
const NOMBRE = Number(process.env.NOMBRE ?? 2000);
const COLLABORATEURS = 5;
const hasard = (min, max) => min + Math.floor(Math.random() * (max - min));

const travail = mkdtempSync(path.join(tmpdir(), 'okapix-pannes-'));
const fichierInstantane = path.join(travail, 'instantane.json');
const dossierEtat = path.join(travail, 'etat');
let port = await portLibre();

// The host's own data: the snapshot it publishes, with the pulled changes applied.
const hote = instantane(NOMBRE, COLLABORATEURS);
const suivi = suiviTirages();
const acquittees = new Set(); // op_uuid answered ok: true
const enSuspens = new Map(); // op_uuid -> [token, mutation] whose answer never came
const erreurs = [];
let numero = 0;
let idempotentes = 0;

function publierFichier() {
  writeFileSync(fichierInstantane, JSON.stringify(hote));
}

async function tirerEtPublier(serveur) {
  await tirerEtConfirmer(serveur, hote, suivi);
  publierFichier();
  const publication = await serveur.commande(`publier ${fichierInstantane}`);
  if (!publication.ok) erreurs.push(`publication refusée : ${JSON.stringify(publication)}`);
}

// One change; true when answered, false when the connection was cut.
async function envoyer(jeton, mutation) {
  let reponse;
  try {
    reponse = await requete(port, {
      methode: 'POST',
      chemin: '/api/wifi/mutate',
      entetes: { Authorization: `Bearer ${jeton}` },
      corps: mutation,
    });
  } catch {
    enSuspens.set(mutation.op_uuid, [jeton, mutation]);
    return false;
  }
  const corps = json(reponse);
  if (reponse.statut === 200 && corps.ok === true) {
    acquittees.add(mutation.op_uuid);
    enSuspens.delete(mutation.op_uuid);
    if (corps.idempotent) idempotentes += 1;
  } else {
    erreurs.push(`mutation ${mutation.op_uuid} : ${reponse.statut} ${reponse.texte}`);
  }
  return true;
}

function nouvelleMutation(c) {
  numero += 1;
  const id = `panne-${c}-${numero}`;
  return {
    type: 'upsert',
    table: 'module1_artistes',
    op_uuid: `op-${id}`,
    record: { id, nom: `Fiche ${numero}`, observations: 'Saisie pendant les pannes.' },
    base_version: 0,
  };
}

function verifierTirage(quand) {
  for (const op of acquittees) {
    if (!suivi.appliquees.has(op))
      erreurs.push(`${quand} : ${op} acquittée, jamais reçue par l'hôte`);
  }
  for (const op of suivi.revenues) erreurs.push(`${quand} : ${op} remise après sa confirmation`);
  suivi.revenues.clear();
}

publierFichier();
const jetons = [];
let revisionVue = 0;
const redemarrages = [];
for (let tour = 0; tour <= PANNES; tour += 1) {
  const debut = performance.now();
  const serveur = await Serveur.lancer({ port, instantane: fichierInstantane, etat: dossierEtat });
  redemarrages.push(performance.now() - debut);
  if (serveur.statut.port !== port)
    erreurs.push(`tour ${tour} : port ${serveur.statut.port} au lieu de ${port}`);
  port = serveur.statut.port;
  if (tour > 0) {
    // The state file loaded: the sessions are back and the revision did not fall.
    if (serveur.statut.sessions.length !== COLLABORATEURS) {
      erreurs.push(
        `tour ${tour} : ${serveur.statut.sessions.length} sessions reprises sur ${COLLABORATEURS}`,
      );
    }
    if (serveur.statut.revision < revisionVue) {
      erreurs.push(`tour ${tour} : révision ${serveur.statut.revision} < ${revisionVue}`);
    }
    await tirerEtPublier(serveur);
    // Cut answers are sent again (the queue's replay), then pulled.
    for (const [jeton, m] of [...enSuspens.values()]) await envoyer(jeton, m);
    await tirerEtPublier(serveur);
    verifierTirage(`après le redémarrage ${tour}`);
  } else {
    for (let c = 1; c <= COLLABORATEURS; c += 1) {
      const r = await requete(port, {
        methode: 'POST',
        chemin: '/api/wifi/login',
        corps: connexion(`bench${c}`),
      });
      jetons.push(json(r).token);
    }
  }
  if (tour === PANNES) {
    await serveur.arreter();
    break;
  }

  // Collaborators send changes one after the other; the host pulls now and then.
  let actif = true;
  const collaborateurs = jetons.map(async (jeton, c) => {
    while (actif && (await envoyer(jeton, nouvelleMutation(c + 1)))) {
      await attendre(hasard(0, 40));
    }
  });
  const hoteEnMarche = (async () => {
    while (actif) {
      await attendre(hasard(300, 1500));
      if (actif) await tirerEtPublier(serveur).catch(() => {});
    }
  })();
  await attendre(hasard(200, 3000));
  actif = false;
  const fin = await serveur.tuer();
  if (fin.signal !== 'SIGKILL')
    erreurs.push(`tour ${tour} : fin inattendue ${JSON.stringify(fin)}`);
  await Promise.all([...collaborateurs, hoteEnMarche]);
  const fichierEtat = path.join(dossierEtat, 'OKAPIX', 'com.okapix.folkora', 'wifi_state.json');
  revisionVue = JSON.parse(readFileSync(fichierEtat, 'utf8')).revision;
}

verifierTirage('à la fin');
const fantomes = [...suivi.appliquees].filter((op) => !acquittees.has(op) && !enSuspens.has(op));
for (const op of fantomes) erreurs.push(`${op} tirée sans avoir été envoyée`);
const perdues = [...acquittees].filter((op) => !suivi.appliquees.has(op)).length;
const relivrees = [...suivi.livraisons.values()].filter((n) => n > 1).length;
const ids = hote.tables.module1_artistes.map((r) => r.id).filter((id) => id.startsWith('panne-'));

console.log(
  `Pannes : ${PANNES} arrêts par SIGKILL, ${COLLABORATEURS} collaborateurs, ${NOMBRE} fiches par registre.`,
);
console.log(
  `Mutations acquittées : ${acquittees.size} ; réponses coupées rejouées : ${idempotentes} idempotentes`,
);
console.log(
  `Perdues : ${perdues} ; remises avant confirmation (ignorées par l'hôte) : ${relivrees} ; ` +
    `encore sans réponse : ${enSuspens.size}`,
);
console.log(
  `Fiches chez l'hôte : ${ids.length} (distinctes : ${new Set(ids).size}) ; redémarrage médian : ${Math.round(
    redemarrages.sort((a, b) => a - b)[Math.floor(redemarrages.length / 2)],
  )} ms`,
);
for (const e of erreurs.slice(0, 20)) console.log(`  ${e}`);
if (erreurs.length > 20) console.log(`  … et ${erreurs.length - 20} autres`);
console.log(
  erreurs.length === 0
    ? 'Résultat : aucune perte, rien de remis après confirmation.'
    : `Résultat : ${erreurs.length} défauts.`,
);
rmSync(travail, { recursive: true, force: true });
process.exit(erreurs.length === 0 ? 0 : 1);
