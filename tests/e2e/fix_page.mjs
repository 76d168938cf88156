// Reads of the fix dialog's diff editor, for the page tests of the merge.

// Evaluates `expression` in the page with `diff` bound to the dialog's diff editor.
export const onFixDiff = (page, expression) => page.evaluate(`(() => {
  const diff = window.monaco.editor.getDiffEditors().find((editor) => editor.getContainerDomNode().closest('.fix-dialog'));
  return ${expression};
})()`);

// The merged text on the right of the dialog's diff editor.
export const mergedText = (page) => onFixDiff(page, 'diff.getModifiedEditor().getValue()');
