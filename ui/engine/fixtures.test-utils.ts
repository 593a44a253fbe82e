// Records for workspace tests: the catalogue's examples stamped like stored records.
import { CATALOGUE, calculerChamps, type DefinitionModule, type EnregistrementModule } from './catalogue';

export const [M1, M2, M3, M4, M5] = CATALOGUE as unknown as [
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
  DefinitionModule,
];

export function fiche(
  valeurs: Record<string, unknown>,
  bookkeeping: Partial<EnregistrementModule> = {},
): EnregistrementModule {
  return {
    id: String(bookkeeping.id ?? `id-${Math.random().toString(16).slice(2)}`),
    op_uuid: 'op',
    version_enregistrement: 1,
    cree_le: '2026-01-01T00:00:00.000Z',
    modifie_le: '2026-01-01T00:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    ...valeurs,
    ...bookkeeping,
  };
}

/** The module's three examples as `genererExemples` stores them. */
export function exemples(module: DefinitionModule): EnregistrementModule[] {
  return module.exemples.map((e, i) =>
    fiche(calculerChamps(module, { ...e }), { id: `ex-${module.id}-${i + 1}`, est_exemple: true }),
  );
}
