// @vitest-environment jsdom
// The download without a native host (a plain browser): fetched by the page,
// checked against the signed fingerprint, then handed to the browser as a file.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installerMiseAJour, type Manifeste } from './updates';
import { BASE, VALIDE, reglagesTest, signe } from './updates.fixture';

const KO = 1024;

/** An answer whose body arrives in the given pieces, then ends (or fails). */
function reponseEnMorceaux(
  morceaux: readonly Uint8Array[],
  options: { longueur?: number; panne?: Error } = {},
): Response {
  const corps = new ReadableStream<Uint8Array>({
    start(flux) {
      for (const m of morceaux) flux.enqueue(m);
      if (options.panne) flux.error(options.panne);
      else flux.close();
    },
  });
  const headers: Record<string, string> =
    options.longueur === undefined ? {} : { 'Content-Length': String(options.longueur) };
  return new Response(corps, { status: 200, headers });
}

function octets(taille: number, valeur: number): Uint8Array {
  return new Uint8Array(taille).fill(valeur);
}

function joindre(morceaux: readonly Uint8Array[]): Uint8Array {
  const tout = new Uint8Array(morceaux.reduce((n, m) => n + m.length, 0));
  let position = 0;
  for (const m of morceaux) {
    tout.set(m, position);
    position += m.length;
  }
  return tout;
}

/** A manifest signed for exactly these bytes. */
function manifestePour(contenu: Uint8Array, changements: Manifeste = {}): Manifeste {
  return signe({ ...BASE, sha256_binaire: bytesToHex(sha256(contenu)), ...changements });
}

interface Etape {
  pourcent: number;
  recuMo: number;
  totalMo: number | null;
  etape: string;
}

let fichiers: Array<{ blob: Blob; nom: string }>;
let creerAdresse: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  fichiers = [];
  const blobs: Blob[] = [];
  creerAdresse = vi.spyOn(URL, 'createObjectURL').mockImplementation((objet) => {
    blobs.push(objet as Blob);
    return `blob:okapix/${blobs.length}`;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
  // The browser's download: what the page's link asks it to save, under which name.
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    const blob = blobs[Number(this.href.split('/').pop()) - 1];
    if (blob) fichiers.push({ blob, nom: this.download });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('installerMiseAJour in a browser, success', () => {
  // Small pieces keep the test quick; sizes still show in MB with two decimals.
  const morceaux = [octets(6 * KO, 1), octets(4 * KO, 2), octets(10 * KO, 3)];
  const contenu = joindre(morceaux);
  const prefixe = (total: string) => [
    {
      pourcent: 2,
      recuMo: 0,
      totalMo: null,
      etape: 'Copie préventive locale de toutes vos données avant la mise à jour…',
    },
    ...(total === ''
      ? [
          { pourcent: 60, recuMo: 0.01, totalMo: null, etape: 'Téléchargement : 0.01 Mo' },
          { pourcent: 60, recuMo: 0.01, totalMo: null, etape: 'Téléchargement : 0.01 Mo' },
          { pourcent: 60, recuMo: 0.02, totalMo: null, etape: 'Téléchargement : 0.02 Mo' },
        ]
      : [
          { pourcent: 30, recuMo: 0.01, totalMo: 0.02, etape: `Téléchargement : 0.01 Mo${total}` },
          { pourcent: 50, recuMo: 0.01, totalMo: 0.02, etape: `Téléchargement : 0.01 Mo${total}` },
          { pourcent: 96, recuMo: 0.02, totalMo: 0.02, etape: `Téléchargement : 0.02 Mo${total}` },
        ]),
  ];
  const fin = (totalMo: number | null) => [
    { pourcent: 98, recuMo: 0.02, totalMo, etape: "Contrôle d'intégrité SHA-256 et signature…" },
    { pourcent: 100, recuMo: 0.02, totalMo, etape: 'Mise à jour vérifiée prête.' },
  ];

  it.each([
    {
      cas: 'an installer with its length announced by the server',
      manifeste: manifestePour(contenu, { size_bytes: undefined }),
      longueur: contenu.length as number | undefined,
      nom: 'OKAPIX_folkora_v2.2.0.exe',
      type: 'application/octet-stream',
      etapes: [...prefixe(' / 0.02 Mo'), ...fin(0.02)],
    },
    {
      cas: 'an installer sized by the manifest, under its own file name',
      manifeste: manifestePour(contenu, {
        size_bytes: contenu.length,
        filename: 'folkora-setup.exe',
      }),
      longueur: undefined,
      nom: 'folkora-setup.exe',
      type: 'application/octet-stream',
      etapes: [...prefixe(' / 0.02 Mo'), ...fin(0.02)],
    },
    {
      cas: 'a phone package of unknown length',
      manifeste: manifestePour(contenu, { size_bytes: undefined, platform: 'android' }),
      longueur: undefined,
      nom: 'OKAPIX_folkora_v2.2.0.apk',
      type: 'application/vnd.android.package-archive',
      etapes: [...prefixe(''), ...fin(null)],
    },
  ])('saves $cas after checking it', async ({ manifeste, longueur, nom, type, etapes }) => {
    const { evenements, journal } = reglagesTest();
    const lecteur = vi.fn(async () => {
      evenements.push('telechargement');
      return reponseEnMorceaux(morceaux, { longueur });
    });
    const vues: Etape[] = [];
    const r = await installerMiseAJour({
      manifeste,
      utilisateur: 'proprio',
      lecteur: lecteur as unknown as typeof fetch,
      progression: (pourcent, recuMo, totalMo, etape) =>
        vues.push({ pourcent, recuMo, totalMo, etape }),
    });
    expect(r).toEqual({
      ok: true,
      cheminLocal: nom,
      message:
        "Fichier de mise à jour v2.2.0 vérifié (SHA-256 conforme) et enregistré. Ouvrez-le pour terminer l'installation sans perdre vos données.",
    });
    expect(lecteur).toHaveBeenCalledWith(BASE.download_url);
    expect(evenements).toEqual(['copie', 'telechargement']);
    expect(vues).toEqual(etapes);
    expect(fichiers).toHaveLength(1);
    expect(fichiers[0]?.nom).toBe(nom);
    expect(fichiers[0]?.blob.type).toBe(type);
    expect(new Uint8Array(await fichiers[0]!.blob.arrayBuffer())).toEqual(contenu);
    expect(journal.at(-1)).toEqual([
      'proprio',
      'TELECHARGEMENT_MAJ_VERIFIEE',
      '2.2.0',
      bytesToHex(sha256(contenu)).slice(0, 16),
    ]);
  });
});

describe('installerMiseAJour in a browser, failures', () => {
  const contenu = new TextEncoder().encode('installeur de test');
  const COUPE =
    'Le téléchargement a été coupé avant la fin. Vos données sont intactes : appuyez sur Réessayer.';
  const ENDOMMAGE =
    'Contrôle de sécurité refusé : le fichier reçu a été endommagé sur le réseau et a été supprimé. Vos données sont intactes.';

  it.each([
    {
      cas: 'an error status',
      reponse: () => new Response('non', { status: 404 }),
      message: 'Le téléchargement a été interrompu (code 404). Appuyez sur Réessayer.',
    },
    {
      cas: 'an answer without a body',
      reponse: () => new Response(null, { status: 204 }),
      message: 'Le téléchargement a été interrompu (code 204). Appuyez sur Réessayer.',
    },
    {
      cas: 'other bytes than the signed ones',
      reponse: () => new Response(new TextEncoder().encode('autre contenu'), { status: 200 }),
      message: ENDOMMAGE,
    },
    {
      cas: 'a connection cut in the middle',
      reponse: () => reponseEnMorceaux([contenu.slice(0, 5)], { panne: new TypeError('coupure') }),
      message: COUPE,
    },
    {
      cas: 'no network at all',
      reponse: () => {
        throw new TypeError('Failed to fetch');
      },
      message: COUPE,
    },
  ])('refuses $cas, saves nothing and journals no download', async ({ reponse, message }) => {
    const { journal } = reglagesTest();
    const r = await installerMiseAJour({
      manifeste: VALIDE,
      utilisateur: 'p',
      lecteur: (async () => reponse()) as unknown as typeof fetch,
    });
    expect(r).toEqual({ ok: false, message });
    expect(creerAdresse).not.toHaveBeenCalled();
    expect(fichiers).toEqual([]);
    expect(journal.map((e) => e[1])).toEqual(['SAUVEGARDE_PREVENTIVE_MAJ']);
  });

  it('reports the check step after the last piece when the bytes differ', async () => {
    reglagesTest();
    const etapes: string[] = [];
    await installerMiseAJour({
      manifeste: VALIDE,
      utilisateur: 'p',
      lecteur: (async () =>
        new Response(new TextEncoder().encode('autre contenu'), {
          status: 200,
        })) as unknown as typeof fetch,
      progression: (_p, _r, _t, e) => etapes.push(e),
    });
    expect(etapes.slice(-2)).toEqual([
      'Téléchargement : 0.00 Mo / 0.00 Mo',
      "Contrôle d'intégrité SHA-256 et signature…",
    ]);
  });

  it('gives the saving failure and journals no download when the browser cannot save', async () => {
    const { journal } = reglagesTest();
    creerAdresse.mockImplementation(() => {
      throw new Error('stockage plein');
    });
    const r = await installerMiseAJour({
      manifeste: VALIDE,
      utilisateur: 'p',
      lecteur: (async () => new Response(contenu, { status: 200 })) as unknown as typeof fetch,
    });
    expect(r).toEqual({ ok: false, message: 'Échec du téléchargement : stockage plein' });
    expect(journal.map((e) => e[1])).toEqual(['SAUVEGARDE_PREVENTIVE_MAJ']);
  });

  it('fetches nothing when the preventive copy cannot be stored', async () => {
    const { reglages } = reglagesTest();
    reglages.donnees.ecrireMeta = async () => {
      throw new Error('base pleine');
    };
    const lecteur = vi.fn();
    const r = await installerMiseAJour({
      manifeste: VALIDE,
      utilisateur: 'p',
      lecteur: lecteur as unknown as typeof fetch,
    });
    expect(r).toEqual({ ok: false, message: 'Copie préventive impossible : base pleine' });
    expect(lecteur).not.toHaveBeenCalled();
  });
});
