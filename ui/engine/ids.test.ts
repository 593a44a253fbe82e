import { describe, expect, it, vi, afterEach } from 'vitest';
import { maintenantIso, nouvelUuid } from './ids';

const FORME_UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('nouvelUuid', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('gives lower-case version 4 UUIDs that differ from call to call', () => {
    const vus = new Set<string>();
    for (let i = 0; i < 200; i++) {
      const uuid = nouvelUuid();
      expect(uuid).toMatch(FORME_UUID_V4);
      vus.add(uuid);
    }
    expect(vus.size).toBe(200);
  });

  it('sets the version and variant bits whatever the random bytes are', () => {
    for (const octet of [0x00, 0xff]) {
      vi.stubGlobal('crypto', {
        getRandomValues: <T extends ArrayBufferView>(tableau: T) => {
          new Uint8Array(tableau.buffer).fill(octet);
          return tableau;
        },
      });
      expect(nouvelUuid()).toMatch(FORME_UUID_V4);
    }
  });

  it('works without crypto.randomUUID and crypto.subtle (plain http browsers)', () => {
    vi.stubGlobal('crypto', { getRandomValues: globalThis.crypto.getRandomValues.bind(globalThis.crypto) });
    expect(nouvelUuid()).toMatch(FORME_UUID_V4);
  });
});

describe('maintenantIso', () => {
  afterEach(() => vi.useRealTimers());

  it('writes the current instant in UTC with milliseconds and Z', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(Date.UTC(2026, 11, 1, 23, 18, 48, 415)));
    expect(maintenantIso()).toBe('2026-12-01T23:18:48.415Z');
  });
});
