// Faults on the whole desktop application: the window and its LAN server are killed together
// with SIGKILL at random moments of the main device's pull → apply → publish cycles, PANNES
// times (20), while simulated collaborators (Node, on loopback) keep sending new records.
// After each kill the application is started again on the same folders, the owner signs in
// and starts sharing; collaborators keep their sessions (the state file) or sign in again.
// A change whose answer was cut is sent again with the same op_uuid, as a collaborator's
// queue does. At the end every change answered `ok: true` must be in the main device's
// IndexedDB exactly once, with one journal entry under its author. Prints the figures; exit
// status 1 when a change is lost, duplicated or put under another name.
//
// Run under Xvfb (build first): bash bench/bureau_pannes.sh
import { randomUUID } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { MODULE_ESSAI } from "../ui/e2e/desktop/collaborateur";
import {
  attendreTable,
  attendreVrai,
  cliquer,
  lireTable,
  remplir,
  texte,
} from "../ui/e2e/desktop/ecran-bureau";
import { SessionDesktop, attendre } from "../ui/e2e/desktop/pilote";
import { construireDemandeConnexion } from "../ui/sharing/accesCollaborateur";
import { connecter, PIN } from "./desktop_donnees";

const PANNES = Number(process.env.PANNES ?? 20);
const COLLABORATEURS = Number(process.env.OKAPIX_BENCH_COLLABORATEURS ?? 3);
const ENVOI_MS = 250; // one new record per collaborator about every quarter second
const TABLE = MODULE_ESSAI.table;
const DELAI_REQUETE_MS = 5000;

interface Acquittee {
  readonly id: string;
  readonly auteur: string;
}
interface EntreeJournal {
  utilisateur: string;
  action: string;
  cible: string;
}

let port = 0;
let enMarche = false;
const acquittees = new Map<string, Acquittee>(); // op_uuid -> record and author
const chiffres = {
  renvois: 0,
  idempotentes: 0,
  reconnexions: 0,
  refus: [] as string[],
};

type Issue = "acquittee" | "a-renvoyer" | "session";

async function poster(
  chemin: string,
  corps: unknown,
  jeton?: string,
): Promise<{ statut: number; corps: unknown }> {
  const entetes: Record<string, string> = {
    "Content-Type": "application/json",
  };
  if (jeton) entetes.Authorization = `Bearer ${jeton}`;
  const r = await fetch(`http://127.0.0.1:${port}${chemin}`, {
    method: "POST",
    headers: entetes,
    body: JSON.stringify(corps),
    signal: AbortSignal.timeout(DELAI_REQUETE_MS),
  });
  let json: unknown = null;
  try {
    json = await r.json();
  } catch {
    // not JSON: counts as no answer
  }
  return { statut: r.status, corps: json };
}

class Collaborateur {
  private jeton = "";
  private premierAcces = true;
  private dejaConnecte = false;
  private readonly attente: { op_uuid: string; id: string }[] = []; // the queue: cut answers, oldest first

  constructor(
    readonly identifiant: string,
    private readonly pin: string,
    private readonly motDePasse: string,
  ) {}

  private get nouveauPin(): string {
    return String(900000 + Number(this.identifiant.replace(/\D/g, "")));
  }
  private get nouveauMdp(): string {
    return `pannes-${this.identifiant}-personnel`;
  }

  async connecter(): Promise<void> {
    const sel = await fetch(
      `http://127.0.0.1:${port}/api/wifi/salt?identifiant=${this.identifiant}`,
      {
        signal: AbortSignal.timeout(DELAI_REQUETE_MS),
      },
    ).then(
      (r) =>
        r.json() as Promise<{
          ok?: boolean;
          sel_hex: string;
          a_mot_de_passe: boolean;
          premier_acces: boolean;
        }>,
    );
    if (!sel.ok)
      throw new Error(
        `sel refusé pour ${this.identifiant} : ${JSON.stringify(sel)}`,
      );
    this.premierAcces = sel.premier_acces;
    const demande = await construireDemandeConnexion(
      {
        identifiant: this.identifiant,
        pin: this.premierAcces ? this.pin : this.nouveauPin,
        motDePasse: this.premierAcces ? this.motDePasse : this.nouveauMdp,
        nouveauMdp: this.nouveauMdp,
        confirmationMdp: this.nouveauMdp,
        nouveauPin: this.nouveauPin,
        confirmationPin: this.nouveauPin,
      },
      {
        sel: sel.sel_hex,
        aMotDePasse: sel.a_mot_de_passe,
        premierAcces: sel.premier_acces,
      },
      "",
      `Pannes ${this.identifiant}`,
    );
    const r = await poster("/api/wifi/login", demande);
    const corps = r.corps as { ok?: boolean; token?: string };
    if (r.statut !== 200 || !corps?.ok || !corps.token) {
      throw new Error(
        `connexion refusée pour ${this.identifiant} : ${r.statut} ${JSON.stringify(r.corps)}`,
      );
    }
    this.jeton = corps.token;
  }

  /** One mutation; what became of it. */
  private async envoyer(op_uuid: string, id: string): Promise<Issue> {
    let r: { statut: number; corps: unknown };
    try {
      r = await poster(
        "/api/wifi/mutate",
        {
          type: "upsert",
          table: TABLE,
          op_uuid,
          record: {
            id,
            nom_artiste: `Pannes ${this.identifiant} ${id.slice(0, 8)}`,
            telephone_membre: "+242 06 000 00 00",
          },
          base_version: 0,
        },
        this.jeton,
      );
    } catch {
      return "a-renvoyer";
    }
    const corps = r.corps as { ok?: boolean; idempotent?: boolean } | null;
    if (r.statut === 200 && corps?.ok === true) {
      if (corps.idempotent) chiffres.idempotentes += 1;
      acquittees.set(op_uuid, { id, auteur: this.identifiant });
      return "acquittee";
    }
    if (r.statut === 401) return "session";
    if (r.statut >= 500 || corps === null) return "a-renvoyer";
    chiffres.refus.push(
      `${this.identifiant} ${op_uuid} : ${r.statut} ${JSON.stringify(corps)}`,
    );
    return "acquittee"; // refused for good: nothing was promised
  }

  /** Sends what waits (after one new record when asked); stops at the first cut answer. */
  async tour(nouvelle: boolean): Promise<void> {
    if (this.jeton === "") {
      try {
        const deja = this.dejaConnecte;
        await this.connecter();
        this.dejaConnecte = true;
        if (deja) chiffres.reconnexions += 1;
      } catch {
        return; // the server is away: next turn
      }
    }
    if (nouvelle)
      this.attente.push({ op_uuid: randomUUID(), id: randomUUID() });
    while (this.attente.length > 0) {
      const [premiere] = this.attente;
      const issue = await this.envoyer(premiere.op_uuid, premiere.id);
      if (issue === "session") {
        this.jeton = "";
        return;
      }
      if (issue === "a-renvoyer") {
        chiffres.renvois += 1;
        return;
      }
      this.attente.shift();
    }
  }

  get enAttente(): number {
    return this.attente.length;
  }
}

/** The owner signs in (or sets up the first time), opens the team screen and starts sharing. */
async function demarrerPartage(
  session: SessionDesktop,
  premiere: boolean,
  comptes: typeof COMPTES,
): Promise<number> {
  if (premiere) {
    await remplir(session, "Code PIN personnel (6 chiffres) *", PIN);
    await cliquer(session, "Créer le compte et démarrer");
    await session.attendreQue(
      "return [...document.querySelectorAll('h1')].some((h) => h.textContent.startsWith('Tableau de bord'))",
      60_000,
    );
  } else {
    await connecter(session);
  }
  await session.executer(
    `[...document.querySelectorAll('nav[aria-label="Navigation principale"] button')]
       .find((b) => b.textContent.trim().startsWith('Équipe')).click(); return true;`,
  );
  if (premiere) {
    for (const [i, c] of comptes.entries()) {
      await remplir(session, "Nom complet *", c.nom);
      await remplir(session, "Identifiant *", c.identifiant);
      await remplir(session, "PIN (6 chiffres) *", c.pin);
      await remplir(session, "Mot de passe *", c.motDePasse);
      await cliquer(session, "Créer collaborateur & invitation 15 min");
      await attendreTable(
        session,
        "comptes",
        (l) => l.length === i + 2,
        30_000,
      );
    }
  }
  await cliquer(session, "Activer le partage Wi-Fi local");
  await attendreVrai(
    session,
    "return document.querySelector('[data-testid=badge-wifi]')?.textContent.startsWith('Actif · ')",
    [],
    60_000,
  );
  return Number(
    new URL(
      (await texte(session, "[data-testid=badge-wifi]")).replace(
        "Actif · ",
        "",
      ),
    ).port,
  );
}

const COMPTES = Array.from({ length: COLLABORATEURS }, (_, i) => ({
  nom: `Collaborateur de panne ${i + 1}`,
  identifiant: `panne${i + 1}`,
  pin: String(135790 + i),
  motDePasse: `initial-panne-${i + 1}`,
}));

const mediane = (v: number[]) =>
  [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)] ?? NaN;
const hasard = (min: number, max: number) => min + Math.random() * (max - min);

const dossier = mkdtempSync(join(tmpdir(), "okapix-bureau-pannes-"));
const env = {
  USERPROFILE: join(dossier, "profil"),
  LOCALAPPDATA: join(dossier, "local"),
  XDG_DATA_HOME: join(dossier, "local"),
  OKAPIX_DATA_DIR: join(dossier, "donnees"),
};
const collaborateurs = COMPTES.map(
  (c) => new Collaborateur(c.identifiant, c.pin, c.motDePasse),
);
const redemarrages: number[] = [];
const vies: number[] = [];
let erreur: unknown = null;

// Collaborators work while the application runs; each turn is bounded by the request time-out.
let arret = false;
const envois = (async () => {
  while (!arret) {
    if (enMarche) await Promise.all(collaborateurs.map((c) => c.tour(true)));
    await attendre(ENVOI_MS);
  }
})();

try {
  let session = await SessionDesktop.ouvrir(env);
  await session.attendrePagePrete(60_000);
  port = await demarrerPartage(session, true, COMPTES);
  enMarche = true;
  for (let panne = 1; panne <= PANNES; panne += 1) {
    // Long enough for one to three pull cycles of 2 s, at a random moment of one.
    const vie = hasard(1500, 6500);
    vies.push(vie);
    await attendre(vie);
    await session.tuer();
    enMarche = false;
    const debut = Date.now();
    session = await SessionDesktop.ouvrir(env);
    await session.attendrePagePrete(60_000);
    port = await demarrerPartage(session, false, COMPTES);
    redemarrages.push(Date.now() - debut);
    enMarche = true;
    process.stdout.write(
      `panne ${panne}/${PANNES} : ${acquittees.size} acquittées\n`,
    );
  }
  // Last changes: everything waiting goes out, then nothing new.
  await attendre(3000);
  arret = true;
  await envois;
  for (
    let i = 0;
    i < 20 && collaborateurs.some((c) => c.enAttente > 0);
    i += 1
  ) {
    await Promise.all(collaborateurs.map((c) => c.tour(false)));
    await attendre(ENVOI_MS);
  }

  // Every acknowledged change reaches the main device's database.
  const attendues = [...acquittees.values()];
  const ids = new Set(attendues.map((a) => a.id));
  const debutAttente = Date.now();
  const fiches = await attendreTable<{ id: string }>(
    session,
    TABLE,
    (l) => {
      const presents = new Set(l.map((r) => r.id));
      return [...ids].every((id) => presents.has(id));
    },
    120_000,
  ).catch(async () => lireTable<{ id: string }>(session, TABLE));
  const attenteFinale = Date.now() - debutAttente;
  await attendre(5000); // a few more cycles: a late second delivery would show now
  const journal = await lireTable<EntreeJournal>(session, "journal");
  const fichesFinales = await lireTable<{ id: string }>(session, TABLE);
  await session.fermer();

  const parCible = new Map<string, EntreeJournal[]>();
  for (const e of journal) {
    const liste = parCible.get(e.cible) ?? [];
    liste.push(e);
    parCible.set(e.cible, liste);
  }
  let perdues = 0;
  let doublees = 0;
  let malAttribuees = 0;
  const presents = new Map<string, number>();
  for (const f of fichesFinales)
    presents.set(f.id, (presents.get(f.id) ?? 0) + 1);
  for (const a of attendues) {
    const entrees = parCible.get(`${TABLE}:${a.id}`) ?? [];
    if (!presents.has(a.id) || entrees.length === 0) perdues += 1;
    else if (entrees.length > 1 || presents.get(a.id)! > 1) doublees += 1;
    if (entrees.some((e) => e.utilisateur !== a.auteur)) malAttribuees += 1;
  }

  console.log(
    `Pannes : ${PANNES} (SIGKILL de l'application entière), vies de ${(Math.min(...vies) / 1000).toFixed(1)} à ${(Math.max(...vies) / 1000).toFixed(1)} s`,
  );
  console.log(
    `Redémarrage jusqu'au partage actif : médiane ${(mediane(redemarrages) / 1000).toFixed(1)} s, max ${(Math.max(...redemarrages) / 1000).toFixed(1)} s`,
  );
  console.log(
    `Modifications acquittées (ok: true) : ${attendues.length} ; renvois après coupure : ${chiffres.renvois} ; réponses « idempotent » : ${chiffres.idempotentes} ; reconnexions : ${chiffres.reconnexions}`,
  );
  console.log(
    `Sur l'appareil maître : ${fiches.length} fiches lues, attente finale ${(attenteFinale / 1000).toFixed(1)} s`,
  );
  console.log(
    `Perdues : ${perdues} ; en double : ${doublees} ; sous un autre nom : ${malAttribuees}`,
  );
  if (chiffres.refus.length > 0)
    console.log(
      `Refus inattendus (${chiffres.refus.length}) :\n  ${chiffres.refus.slice(0, 10).join("\n  ")}`,
    );
  console.log(
    `Charge moyenne de la machine : ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`,
  );
  if (
    perdues > 0 ||
    doublees > 0 ||
    malAttribuees > 0 ||
    chiffres.refus.length > 0
  )
    process.exitCode = 1;
} catch (e) {
  erreur = e;
} finally {
  arret = true;
  rmSync(dossier, { recursive: true, force: true });
}
if (erreur) {
  console.error(erreur);
  process.exit(1);
}
process.exit(process.exitCode ?? 0);
