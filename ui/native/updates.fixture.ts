// Shared by the update tests: a trusted and a foreign Ed25519 key made for the run,
// manifests signed with them, an in-memory storage and the settings of a test run.
import { ed25519 } from '@noble/curves/ed25519.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import {
  adressesManifeste,
  definirReglagesMaj,
  messageSigne,
  type Manifeste,
  type ReglagesMaj,
  type StockageMaj,
} from './updates';

export function base64Url(octets: Uint8Array): string {
  return btoa(String.fromCharCode(...octets))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');
}

export function paireDeCles() {
  const secretKey = ed25519.utils.randomSecretKey();
  return { secretKey, publique: base64Url(ed25519.getPublicKey(secretKey)) };
}

export const confiance = paireDeCles();
export const etrangere = paireDeCles();
export const CONTENU = new TextEncoder().encode('installeur de test');
export const EMPREINTE = bytesToHex(sha256(CONTENU));

export function signe(m: Manifeste, secretKey: Uint8Array = confiance.secretKey): Manifeste {
  return { ...m, signature_ed25519_v2: base64Url(ed25519.sign(messageSigne(m), secretKey)) };
}

export const BASE: Manifeste = {
  ok: true,
  latest_version: '2.2.0',
  statut_certification: 'CERTIFIEE_100_POURCENT',
  sha256_binaire: EMPREINTE,
  slug: 'folkora',
  version_code: 220,
  platform: 'windows',
  download_url: 'https://www.okapix.africa/telechargements/folkora-2.2.0.exe',
  size_bytes: CONTENU.length,
};
export const VALIDE = signe(BASE);

export function stockageMemoire(
  initial: Record<string, string> = {},
): StockageMaj & { valeurs: Map<string, string> } {
  const valeurs = new Map(Object.entries(initial));
  return {
    valeurs,
    lire: (c) => valeurs.get(c) ?? null,
    ecrire: (c, v) => (valeurs.set(c, v), true),
    supprimer: (c) => void valeurs.delete(c),
  };
}

export function reglagesTest(stockage = stockageMemoire()) {
  const evenements: string[] = [];
  const meta = new Map<string, unknown>();
  const journal: string[][] = [];
  const reglages: ReglagesMaj = {
    version: '2.1.0',
    identifiantPaquet: 'com.okapix.folkora',
    clesPubliques: [etrangere.publique.slice(0, 10), confiance.publique],
    adressesManifeste: adressesManifeste('okapix.africa'),
    stockage,
    donnees: {
      tables: async () => [
        ['danseurs', [{ id: 'a' }, { id: 'b' }]],
        ['prestations', [{ id: 'c' }]],
      ],
      structure: async () => ({ nom: 'Troupe' }),
      nombreComptes: async () => 2,
      ecrireMeta: async (cle, valeur) => {
        evenements.push('copie');
        meta.set(cle, valeur);
      },
      journaliser: async (...e) => void journal.push(e),
    },
  };
  definirReglagesMaj(reglages);
  return { reglages, stockage, evenements, meta, journal };
}
