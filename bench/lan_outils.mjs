// What the LAN benchmarks and reliability scripts share: the server-only
// program driven through its standard input, a raw HTTP client that counts
// the bytes on the wire, percentiles and a free port.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

export const RACINE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const PROGRAMME =
  process.env.OKAPIX_LAN_SERVEUR ?? path.join(RACINE, 'build/host/okapix-lan-serveur');
const DELAI_MS = 15_000;

export function portLibre() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

/** The server-only program: its status line, then one command per line, one JSON line each. */
export class Serveur {
  static async lancer({ port, instantane, etat }) {
    const processus = spawn(
      PROGRAMME,
      ['--port', String(port), '--instantane', instantane, '--etat', etat, '--boucle-locale'],
      { stdio: ['pipe', 'pipe', 'inherit'] },
    );
    const serveur = new Serveur(processus);
    const statut = JSON.parse(await serveur.ligne());
    if (!statut.actif) throw new Error(`le serveur n'a pas démarré : ${JSON.stringify(statut)}`);
    serveur.statut = statut;
    return serveur;
  }

  constructor(processus) {
    this.processus = processus;
    this.lignes = [];
    this.attentes = [];
    this.fini = new Promise((resolve) =>
      processus.once('exit', (code, signal) => {
        // No answer will come any more.
        for (const attente of this.attentes.splice(0))
          attente.echec(new Error('programme serveur arrêté'));
        resolve({ code, signal });
      }),
    );
    createInterface({ input: processus.stdout }).on('line', (l) => {
      const attente = this.attentes.shift();
      if (attente) attente.ligne(l);
      else this.lignes.push(l);
    });
  }

  get pid() {
    return this.processus.pid;
  }

  ligne() {
    const deja = this.lignes.shift();
    if (deja !== undefined) return Promise.resolve(deja);
    if (this.processus.exitCode !== null || this.processus.signalCode !== null) {
      return Promise.reject(new Error('programme serveur arrêté'));
    }
    return new Promise((resolve, reject) => {
      const minuteur = setTimeout(
        () => reject(new Error('le programme serveur ne répond pas')),
        DELAI_MS,
      );
      this.attentes.push({
        ligne: (l) => {
          clearTimeout(minuteur);
          resolve(l);
        },
        echec: (e) => {
          clearTimeout(minuteur);
          reject(e);
        },
      });
    });
  }

  async commande(texte) {
    this.processus.stdin.write(`${texte}\n`);
    return JSON.parse(await this.ligne());
  }

  /** Resident memory in KiB, from /proc. */
  rssKio() {
    const statut = readFileSync(`/proc/${this.pid}/status`, 'utf8');
    return Number(/VmRSS:\s+(\d+)/.exec(statut)?.[1] ?? 0);
  }

  tuer() {
    this.processus.kill('SIGKILL');
    return this.fini;
  }

  async arreter() {
    this.processus.stdin.end('arreter\n');
    const minuteur = setTimeout(() => this.processus.kill('SIGKILL'), 5000);
    await this.fini;
    clearTimeout(minuteur);
  }
}

/**
 * One request on its own connection, as the server expects (Connection: close).
 * Resolves with the status, the headers (lower-cased names), the body (gunzipped
 * when it came gzip, as bytes; `texte` reads it as UTF-8), the bytes received on
 * the wire and the time taken.
 */
/**
 * One request on its own connection. `source` is the loopback address it comes from: each
 * simulated phone takes its own, as real phones have their own addresses (the server shares
 * its connections out per address).
 */
export function requete(port, { methode = 'GET', chemin, entetes = {}, corps, source }) {
  return new Promise((resolve, reject) => {
    const debut = performance.now();
    const donnees = corps === undefined ? Buffer.alloc(0) : Buffer.from(JSON.stringify(corps));
    let tete = `${methode} ${chemin} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n`;
    for (const [nom, valeur] of Object.entries(entetes)) tete += `${nom}: ${valeur}\r\n`;
    if (corps !== undefined)
      tete += `Content-Type: application/json\r\nContent-Length: ${donnees.length}\r\n`;
    const morceaux = [];
    const socket = net.connect({ port, host: '127.0.0.1', ...(source ? { localAddress: source } : {}) });
    socket.setTimeout(DELAI_MS, () => socket.destroy(new Error('délai dépassé')));
    socket.on('connect', () => socket.end(Buffer.concat([Buffer.from(`${tete}\r\n`), donnees])));
    socket.on('data', (m) => morceaux.push(m));
    socket.on('error', reject);
    socket.on('close', (erreur) => {
      if (erreur) return;
      const brut = Buffer.concat(morceaux);
      const fin = brut.indexOf('\r\n\r\n');
      if (fin < 0) return reject(new Error(`réponse incomplète (${brut.length} octets)`));
      const lignes = brut.subarray(0, fin).toString('latin1').split('\r\n');
      const statut = Number(lignes[0].split(' ')[1]);
      const reponse = {
        statut,
        entetes: {},
        octets: brut.length,
        ms: performance.now() - debut,
        get texte() {
          return this.contenu.toString('utf8');
        },
      };
      for (const l of lignes.slice(1)) {
        const i = l.indexOf(':');
        reponse.entetes[l.slice(0, i).toLowerCase()] = l.slice(i + 1).trim();
      }
      let contenu = brut.subarray(fin + 4);
      const attendu = Number(reponse.entetes['content-length'] ?? contenu.length);
      if (statut !== 304 && contenu.length !== attendu) {
        return reject(new Error(`corps tronqué : ${contenu.length} octets sur ${attendu}`));
      }
      try {
        if (reponse.entetes['content-encoding'] === 'gzip') contenu = gunzipSync(contenu);
      } catch (e) {
        return reject(e);
      }
      reponse.contenu = contenu;
      resolve(reponse);
    });
  });
}

/** The JSON body of an API answer, or an error naming the status. */
export function json(reponse) {
  try {
    return JSON.parse(reponse.texte);
  } catch {
    throw new Error(`réponse ${reponse.statut} illisible : ${reponse.texte.slice(0, 120)}`);
  }
}

/**
 * What the host knows of the changes pulled: deliveries per op_uuid, the op_uuids it applied,
 * those whose confirmation was answered with the state file written, and those of these that a
 * later pull handed over again (a fault: a durable confirmation must hold, restarts included).
 */
export const suiviTirages = () => ({
  livraisons: new Map(),
  appliquees: new Set(),
  confirmees: new Set(),
  revenues: new Set(),
  // Registers a delivered change was laid over since the last publish: the main device
  // sends these again, applied or not.
  touchees: new Set(),
});

/**
 * The host's pull, as the main device does it: the server hands its queue over until it is
 * confirmed, so a change already applied is skipped; the others are applied to the host's
 * snapshot; then every op_uuid delivered is confirmed. Returns how many were applied now.
 */
export async function tirerEtConfirmer(serveur, instantane, suivi) {
  const tirage = await serveur.commande('tirer');
  let appliquees = 0;
  for (const m of tirage.mutations) {
    suivi.livraisons.set(m.op_uuid, (suivi.livraisons.get(m.op_uuid) ?? 0) + 1);
    suivi.touchees.add(m.table);
    if (suivi.confirmees.has(m.op_uuid)) suivi.revenues.add(m.op_uuid);
    if (suivi.appliquees.has(m.op_uuid)) continue;
    const table = (instantane.tables[m.table] ??= []);
    if (m.type === 'upsert') {
      const i = table.findIndex((r) => r.id === m.record.id);
      if (i >= 0) table[i] = m.record;
      else table.push(m.record);
    } else {
      instantane.tables[m.table] = table.filter((r) => r.id !== m.id);
    }
    suivi.appliquees.add(m.op_uuid);
    appliquees += 1;
  }
  if (tirage.mutations.length > 0) {
    const ops = tirage.mutations.map((m) => m.op_uuid);
    const reponse = await serveur.commande(`confirmer ${ops.join(' ')}`);
    if (reponse.ok !== true) throw new Error(`confirmation refusée : ${JSON.stringify(reponse)}`);
    if (reponse.erreur_etat === '') for (const op of ops) suivi.confirmees.add(op);
  }
  return appliquees;
}

export function centile(valeurs, p) {
  if (valeurs.length === 0) return NaN;
  const tries = [...valeurs].sort((a, b) => a - b);
  return tries[Math.min(tries.length - 1, Math.ceil((p / 100) * tries.length) - 1)];
}

export const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
