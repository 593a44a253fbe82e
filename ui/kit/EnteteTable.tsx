/** The header row of a plain table: one column header per label. */
export function EnteteTable({ colonnes }: { colonnes: readonly string[] }) {
  return (
    <thead>
      <tr>
        {colonnes.map((c) => (
          <th key={c} scope="col">
            {c}
          </th>
        ))}
      </tr>
    </thead>
  );
}
