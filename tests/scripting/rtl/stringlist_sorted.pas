// Sorted string lists: order by CompareText (CompareStr when case-sensitive),
// Find, the three ways of handling duplicates, and what a sorted list refuses.
var L, M: TStringList; P: TStrings; i: Integer;

function All(S: TStrings): string;
var i: Integer;
begin
  Result := '[';
  for i := 0 to S.Count - 1 do
  begin
    if i > 0 then Result := Result + ',';
    Result := Result + S[i];
  end;
  Result := Result + ']';
end;

procedure Find(const S: string);
var i: Integer; found: Boolean;
begin
  i := -5;
  found := L.Find(S, i);
  if found then Write('find ' + S + ': at ' + IntToStr(i))
  else Write('find ' + S + ': would go to ' + IntToStr(i));
end;

procedure Refused(const what: string; Action: Integer);
begin
  try
    case Action of
      0: L.Insert(0, 'x');
      1: L[0] := 'x';
      2: L.Move(0, 1);
      3: L.Values['new'] := 'x';
      4: L.ValueFromIndex[0] := 'x';
      5: L.InsertObject(0, 'x', nil);
    end;
    Write(what + ': allowed');
  except
    on E: EStringListError do Write(what + ': ' + E.Message);
  end;
end;

begin
  L := TStringList.Create;
  L.CommaText := 'b,_x,A,a,B10,b2';
  L.Sorted := True;
  Write(All(L));
  Write(IntToStr(L.Add('B1')) + ' ' + IntToStr(L.Add('0')) + ' ' + IntToStr(L.Add('zz')));
  Write(All(L));
  Find('B');
  Find('b1');
  Find('ab');
  Find('~');
  Write(IntToStr(L.IndexOf('ZZ')) + ' ' + IntToStr(L.IndexOf('c')));

  // duplicates: only a sorted list looks for them
  Write(IntToStr(L.Add('ZZ')) + ' ' + IntToStr(L.Count));
  L.Duplicates := dupError;
  try
    L.Add('b2');
  except
    on E: EStringListError do Write(E.ClassName + ': ' + E.Message);
  end;
  Write(IntToStr(L.Count));
  L.Duplicates := dupAccept;
  Write(IntToStr(L.Add('A')) + ' ' + IntToStr(L.Add('A')) + ' ' + All(L));
  Find('a');
  M := TStringList.Create;
  M.Duplicates := dupError;
  M.Add('same'); M.Add('same');
  Write(IntToStr(M.Count));

  // case-sensitive: byte order, so capitals first; changing it sorts again
  L.CaseSensitive := True;
  Write(All(L));
  Find('a');
  Find('a0');
  L.CaseSensitive := False;
  Write(All(L));

  Refused('insert', 0);
  Refused('put', 1);
  Refused('move', 2);
  Refused('new value', 3);
  Refused('value from index', 4);
  Refused('insert object', 5);
  L.Exchange(0, 1); // allowed, as in Delphi, though it breaks the order
  L.Move(2, 2);
  Write(All(L));
  L.Sorted := False;
  L.Insert(0, 'first');
  L.Sort;
  Write(All(L));

  // name=value pairs in a sorted list: reading, deleting; new ones are refused
  L.Clear;
  L.Sorted := True;
  L.Add('k2=two'); L.Add('k1=one');
  Write(L.Values['K2'] + ' ' + All(L));
  L.Values['k1'] := '';
  Write(All(L));
  L.Values['k2'] := '';
  L.Values['missing'] := '';
  Write(All(L) + ' ' + IntToStr(L.Count));

  // Assign between string lists copies the sorting; into a sorted list from a plain list it sorts and filters
  L.CommaText := 'c,a,b';
  L.Duplicates := dupError;
  M.Assign(L);
  Write(All(M));
  try M.Add('a'); except on E: EStringListError do Write('copied duplicates: ' + E.Message); end;
  M.CaseSensitive := True;
  M.Sorted := False;
  M.Add('C'); M.Add('a');
  L.Duplicates := dupIgnore;
  L.Assign(M);
  Write(All(L));
  P := TStrings.Create;
  P.CommaText := 'y,x,X,y';
  M.Clear;
  M.Sorted := True;
  M.Duplicates := dupIgnore;
  M.CaseSensitive := False;
  M.Assign(P);
  Write(All(M));
  M.Clear;
  M.Duplicates := dupAccept;
  M.AddStrings(P);
  Write(All(M));
  P.Assign(M);
  P.Insert(0, 'top');
  Write(All(P));

  // Sort on a plain list, and the order CompareText gives
  M.Sorted := False;
  M.CommaText := '"b c",b,B,a_,aB,"a b",ab,Ab';
  M.Sort;
  Write(M.CommaText);
  M.Free; L.Free; P.Free;
end.
// expect: [A,a,b,B10,b2,_x]
// expect: 3 0 7
// expect: [0,A,a,b,B1,B10,b2,zz,_x]
// expect: find B: at 3
// expect: find b1: at 4
// expect: find ab: would go to 3
// expect: find ~: would go to 9
// expect: 7 -1
// expect: 7 9
// expect: EStringListError: String list does not allow duplicates
// expect: 9
// expect: 1 1 [0,A,A,A,a,b,B1,B10,b2,zz,_x]
// expect: find a: at 1
// expect: 2
// expect: [0,A,A,A,B1,B10,_x,a,b,b2,zz]
// expect: find a: at 7
// expect: find a0: would go to 8
// expect: [0,A,A,A,a,b,B1,B10,b2,zz,_x]
// expect: insert: Operation not allowed on sorted list
// expect: put: Operation not allowed on sorted list
// expect: move: Operation not allowed on sorted list
// expect: new value: Operation not allowed on sorted list
// expect: value from index: Operation not allowed on sorted list
// expect: insert object: Operation not allowed on sorted list
// expect: [A,0,A,A,a,b,B1,B10,b2,zz,_x]
// expect: [0,A,A,A,a,b,B1,B10,b2,first,zz,_x]
// expect: two [k1=one,k2=two]
// expect: [k2=two]
// expect: [] 0
// expect: [a,b,c]
// expect: copied duplicates: String list does not allow duplicates
// expect: [a,b,c,C,a]
// expect: [x,y]
// expect: [X,x,y,y]
// expect: [top,X,x,y,y]
// expect: "a b",aB,ab,Ab,a_,b,B,"b c"
