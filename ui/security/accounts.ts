import { pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, hexToBytes, utf8ToBytes } from '@noble/hashes/utils.js';

import type { CodeRole, Compte } from '../engine/tables';

export type { CodeRole, Compte };

export interface DefinitionRole {
  code: CodeRole;
  libelle: string;
  /** Text of the option in the collaborator form; null for the owner, who is never offered. */
  optionFormulaire: string | null;
}

export interface DroitsRole {
  peutEcrire: boolean;
  peutSupprimer: boolean;
  peutGererEquipe: boolean;
  peutGererParametres: boolean;
  peutVoirAudit: boolean;
}

export const ROLES: readonly DefinitionRole[] = Object.freeze([
  { code: 'proprietaire', libelle: 'Propriétaire', optionFormulaire: null },
  {
    code: 'gestionnaire',
    libelle: 'Gestionnaire',
    optionFormulaire: 'Gestionnaire (écriture + suppression + audit)',
  },
  { code: 'operateur', libelle: 'Opérateur', optionFormulaire: 'Opérateur (saisie, sans suppression)' },
  { code: 'lecteur', libelle: 'Lecteur', optionFormulaire: 'Lecteur (consultation seule)' },
]);

const DROITS: Readonly<Record<CodeRole, Readonly<DroitsRole>>> = {
  proprietaire: {
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: true,
    peutGererParametres: true,
    peutVoirAudit: true,
  },
  gestionnaire: {
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: true,
  },
  operateur: {
    peutEcrire: true,
    peutSupprimer: false,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: false,
  },
  lecteur: {
    peutEcrire: false,
    peutSupprimer: false,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: false,
  },
};

/** The role an account really has: a missing or unexpected code counts as "lecteur". */
export function codeRoleEffectif(role: unknown): CodeRole {
  const trouve = ROLES.find((r) => r.code === role);
  return trouve ? trouve.code : 'lecteur';
}

export function libelleRole(role: unknown): string {
  const code = codeRoleEffectif(role);
  return ROLES.find((r) => r.code === code)?.libelle ?? 'Lecteur';
}

export function droitsDuRole(role: unknown): DroitsRole {
  return { ...DROITS[codeRoleEffectif(role)] };
}

/** `octets` random bytes from the platform's cryptographic source, as lower-case hexadecimal. */
export function genererSelHex(octets = 16): string {
  return bytesToHex(crypto.getRandomValues(new Uint8Array(octets)));
}

export const ITERATIONS_EMPREINTE = 600_000;
const OCTETS_EMPREINTE = 32;

/** PBKDF2-HMAC-SHA-256 through WebCrypto (secure contexts only). */
export async function deriverEmpreinteWebCrypto(
  secret: string,
  selHex: string,
  iterations: number = ITERATIONS_EMPREINTE,
): Promise<string> {
  const cle = await crypto.subtle.importKey('raw', utf8ToBytes(secret), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: hexToBytes(selHex), iterations },
    cle,
    OCTETS_EMPREINTE * 8,
  );
  return bytesToHex(new Uint8Array(bits));
}

/**
 * Same derivation in plain JavaScript, for browsers without crypto.subtle (plain http).
 * It hands control back to the event loop every few milliseconds, so the screen's busy
 * state keeps moving; measured faster than the WebAssembly build of hash-wasm, whose loop
 * blocks the page for the whole derivation.
 */
export async function deriverEmpreinteSecours(
  secret: string,
  selHex: string,
  iterations: number = ITERATIONS_EMPREINTE,
): Promise<string> {
  const octets = await pbkdf2Async(sha256, utf8ToBytes(secret), hexToBytes(selHex), {
    c: iterations,
    dkLen: OCTETS_EMPREINTE,
  });
  return bytesToHex(octets);
}

/** Hash of a PIN or password: 64 lower-case hexadecimal digits. */
export function deriverEmpreinte(
  secret: string,
  selHex: string,
  iterations: number = ITERATIONS_EMPREINTE,
): Promise<string> {
  const webCrypto = typeof globalThis.crypto?.subtle?.deriveBits === 'function';
  return webCrypto
    ? deriverEmpreinteWebCrypto(secret, selHex, iterations)
    : deriverEmpreinteSecours(secret, selHex, iterations);
}
