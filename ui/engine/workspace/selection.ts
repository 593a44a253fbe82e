// Selection of list rows by check boxes. It survives search and filter changes.

export function basculerSelection(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((s) => s !== id) : [...selection, id];
}

/** Header box: selects every shown record, or clears when as many are already selected. */
export function basculerTout(selection: readonly string[], affiches: readonly string[]): string[] {
  if (selection.length === affiches.length) return [];
  return affiches.slice();
}

/** The header box is checked when every shown record is selected. */
export function toutEstSelectionne(
  selection: readonly string[],
  affiches: readonly string[],
): boolean {
  if (affiches.length === 0) return false;
  const choisis = new Set(selection);
  return affiches.every((id) => choisis.has(id));
}

export function retirerDeSelection(
  selection: readonly string[],
  retires: readonly string[],
): string[] {
  const enleves = new Set(retires);
  return selection.filter((id) => !enleves.has(id));
}
