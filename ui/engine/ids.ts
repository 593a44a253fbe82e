import { bytesToHex } from '@noble/hashes/utils.js';

// Collaborators' browsers reach the app over plain http, where crypto.randomUUID does not
// exist: every identifier is drawn from getRandomValues, which every browser offers.

/** Random version 4 UUID, lower-case hexadecimal with hyphens. */
export function nouvelUuid(): string {
  const octets = crypto.getRandomValues(new Uint8Array(16));
  octets[6] = (octets[6] & 0x0f) | 0x40; // version 4
  octets[8] = (octets[8] & 0x3f) | 0x80; // RFC 4122 variant
  const hex = bytesToHex(octets);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Current instant as ISO 8601 UTC text with milliseconds and "Z". */
export function maintenantIso(): string {
  return new Date().toISOString();
}
